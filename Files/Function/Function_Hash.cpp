// Base64 and the MD5 and SHA-1 digests of texts and files, the digests as lower-case hexadecimal
// text. Texts are hashed either as their UTF-8 bytes or in their 16-bit unit form; files are
// looked for in the save area first, then in the bundle.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/RefString.h"
#include "Files/Function/Function_Quixal_Rows.h"
#include "Files/IO/LoadSave.h"
#include "Files/IO/LoadSave_Handles.h"
#include "Files/Support/Base64.h"
#include "Files/Support/MD5.h"
#include "Files/Support/SHA1.h"
#include "Files/Support/UTF8.h"

namespace
{
constexpr size_t kFileRead = 2048;
// The digests take 32-bit lengths; longer inputs go in pieces of this size.
constexpr size_t kPiece = size_t(1) << 30;

struct MD5
{
    MD5_CTX context;
    MD5() { MD5Init(&context); }
    void Add(const void* bytes, size_t length)
    {
        const auto* at = static_cast<const unsigned char*>(bytes);
        for (size_t done = 0; done < length; done += kPiece)
            MD5Update(&context, at + done, uint32_t(std::min(kPiece, length - done)));
    }
    std::string Hex()
    {
        MD5Final(&context);
        char text[33];
        for (int i = 0; i < 16; ++i)
            std::snprintf(text + 2 * i, 3, "%02x", context.digest[i]);
        return text;
    }
};

struct SHA1
{
    SHA1Context context;
    SHA1() { SHA1Reset(&context); }
    void Add(const void* bytes, size_t length)
    {
        const auto* at = static_cast<const unsigned char*>(bytes);
        for (size_t done = 0; done < length; done += kPiece)
            SHA1Input(&context, at + done, uint32_t(std::min(kPiece, length - done)));
    }
    std::string Hex()
    {
        SHA1Result(&context);
        char text[41];
        for (int i = 0; i < 5; ++i)
            std::snprintf(text + 8 * i, 9, "%08x", context.Message_Digest[i]);
        return text;
    }
};

// The 16-bit unit form: a code point below 0x10000 is one unit, a larger one its low 16 bits
// then the rest; each unit little-endian, no terminator.
std::vector<unsigned char> Units(const char* text)
{
    std::vector<unsigned char> bytes;
    auto put = [&](unsigned unit)
    {
        bytes.push_back(static_cast<unsigned char>(unit & 0xFF));
        bytes.push_back(static_cast<unsigned char>((unit >> 8) & 0xFF));
    };
    for (unsigned c; (c = utf8_extract_char(&text)) != 0;)
    {
        put(c & 0xFFFF);
        if (c >= 0x10000) put(c >> 16);
    }
    return bytes;
}

template <class Digest> std::string HashText(const char* text)
{
    Digest digest;
    digest.Add(text, std::strlen(text));
    return digest.Hex();
}

template <class Digest> std::string HashUnits(const char* text)
{
    const std::vector<unsigned char> units = Units(text);
    Digest digest;
    digest.Add(units.data(), units.size());
    return digest.Hex();
}

// Streams the regular file at `path` into the digest; false when it cannot be opened as one (a
// folder, a device) or a read fails.
template <class Digest> bool HashSaveFile(const char* path, Digest& digest)
{
    uint64_t size = 0;
    const int fd = LoadSave::_OpenRegularFile(path, &size, nullptr);
    if (fd < 0) return false;
    unsigned char block[kFileRead];
    bool ok = true;
    while (size > 0)
    {
        const ssize_t got = ::read(fd, block, size_t(std::min<uint64_t>(size, kFileRead)));
        if (got < 0)
        {
            ok = false;
            break;
        }
        if (got == 0) break; // the file shrank: hash what was there
        digest.Add(block, size_t(got));
        size -= uint64_t(got);
    }
    ::close(fd);
    return ok;
}

// The digest text of the file `name`: the save area's file when it has one, else the bundle's;
// "" when neither has it or it cannot be read.
template <class Digest> std::string HashFile(const char* name)
{
    const bool inSave = LoadSave::SaveFileExists(name);
    if (!inSave && !LoadSave::BundleFileExists(name)) return "";
    Digest digest;
    if (inSave)
    {
        char path[2048];
        LoadSave::_GetSaveFileName(path, sizeof path, name);
        if (!HashSaveFile(path, digest)) return "";
        return digest.Hex();
    }
    LoadSave::ScopedFile file(LoadSave::fopen(name, "rb"));
    if (!file) return "";
    const IBuffer* bytes = file.get()->buffer;
    digest.Add(bytes->GetData(), size_t(std::max(0, bytes->GetUsedSize())));
    return digest.Hex();
}

void ReplaceText(RValue& result, const std::string& text)
{
    QXCreateString(&result, text.c_str());
}
} // namespace

BUILTIN_ROUTINE(F_Quixal_Base64Encode)
{
    const char* text = ArgumentView(argc, args).String(0);
    const size_t length = std::strlen(text);
    // Whole groups of three per piece, so the pieces' encodings join into the whole one. The
    // output is written once, not cleared first: the string store copies it again.
    constexpr size_t kGroups = (size_t(1) << 30) / 3 * 3;
    std::unique_ptr<char[]> encoded(new char[(length + 2) / 3 * 4 + 1]);
    encoded[0] = '\0';
    size_t written = 0;
    for (size_t done = 0; done < length; done += kGroups)
    {
        const size_t piece = std::min(kGroups, length - done);
        base64_encode(text + done, uint32_t(piece), encoded.get() + written);
        written += (piece + 2) / 3 * 4;
    }
    QXCreateString(&result, encoded.get());
}

BUILTIN_ROUTINE(F_Quixal_Base64Decode)
{
    const char* text = ArgumentView(argc, args).String(0);
    const size_t length = std::strlen(text);
    std::vector<char> decoded(length * 3 / 4 + 4, '\0');
    base64_decode(text, decoded.size(), decoded.data(), true);
    // The result ends at the first zero byte the bytes hold.
    ReplaceText(result, std::string(decoded.data(), strnlen(decoded.data(), decoded.size())));
}

BUILTIN_ROUTINE(F_Quixal_MD5Utf8)
{
    ReplaceText(result, HashText<MD5>(ArgumentView(argc, args).String(0)));
}

BUILTIN_ROUTINE(F_Quixal_MD5Unicode)
{
    ReplaceText(result, HashUnits<MD5>(ArgumentView(argc, args).String(0)));
}

BUILTIN_ROUTINE(F_Quixal_MD5File)
{
    ReplaceText(result, HashFile<MD5>(ArgumentView(argc, args).String(0)));
}

BUILTIN_ROUTINE(F_Quixal_SHA1Utf8)
{
    ReplaceText(result, HashText<SHA1>(ArgumentView(argc, args).String(0)));
}

BUILTIN_ROUTINE(F_Quixal_SHA1Unicode)
{
    ReplaceText(result, HashUnits<SHA1>(ArgumentView(argc, args).String(0)));
}

BUILTIN_ROUTINE(F_Quixal_SHA1File)
{
    ReplaceText(result, HashFile<SHA1>(ArgumentView(argc, args).String(0)));
}
