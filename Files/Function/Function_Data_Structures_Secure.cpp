// The device tag is two SHA-1 digests: one of the identifier with a three-digit number inserted,
// one of the number's text (each with its NUL), their ten words interleaved. The number and the
// place it goes are fixed functions of the identifier's bytes, so one identifier always gives
// one tag; changing them would orphan every file already stored.
#include "Files/Function/Function_Data_Structures_Secure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "Files/Buffer/Buffer.h"
#include "Files/Buffer/BufferTable.h"
#include "Files/Code/ArgumentReaders.h"
#include "Files/Code/OwnedValue.h"
#include "Files/Code/QXAlloc.h"
#include "Files/Function/Function_Buffer.h"
#include "Files/IO/Device.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/Base64.h"
#include "Files/Support/JSON.h"
#include "Files/Support/SHA1.h"
#include "Platform/MemoryManager.h"

namespace
{
constexpr size_t kTagLength = 80;

std::string DeviceIdentifier()
{
    char* identifier = GetUDID();
    std::string text = identifier ? identifier : "";
    std::free(identifier);
    return text;
}

void Digest(const std::string& text, uint32_t words[5])
{
    SHA1Context context;
    SHA1Reset(&context);
    SHA1Input(&context, text.c_str(), uint32_t(text.size() + 1)); // the NUL too
    SHA1Result(&context);
    std::memcpy(words, context.Message_Digest, 5 * sizeof(uint32_t));
}

std::string Tag()
{
    const std::string identifier = DeviceIdentifier();
    uint32_t mix = 0x5F3;
    for (size_t i = 0; i < identifier.size(); ++i)
        mix += uint8_t(identifier[i]) * uint32_t(i + 1) * 131u;
    char number[8];
    std::snprintf(number, sizeof number, "%03u", mix % 1000);
    const size_t place = identifier.empty() ? 0
                                            : (uint8_t(identifier.front()) + uint8_t(identifier.back())) %
                                                  (identifier.size() + 1);
    std::string salted = identifier;
    salted.insert(place, number);

    uint32_t a[5], b[5];
    Digest(salted, a);
    Digest(number, b);
    const uint32_t words[10] = {a[0], b[4], a[1], b[3], a[2], b[2], a[3], b[1], a[4], b[0]};
    char tag[kTagLength + 1];
    for (int i = 0; i < 10; ++i)
        std::snprintf(tag + 8 * i, 9, "%08x", words[i]);
    return std::string(tag, kTagLength);
}

// The tag and the Base64 of the map's JSON text and its NUL ("{ }" for no map).
std::string Encoded(int32_t map)
{
    char* json = nullptr;
    DSMapToJSON(map, &json);
    const std::string text = json ? json : "{ }";
    QXFree(json);
    std::string data = Tag();
    std::vector<char> base64(4 * ((text.size() + 1 + 2) / 3) + 1);
    base64_encode(text.c_str(), uint32_t(text.size() + 1), base64.data());
    data += base64.data();
    return data;
}

// A new map of the data's JSON text when `data` (NUL-terminated) starts with this device's tag;
// -1 otherwise.
int32_t Decoded(const char* data, size_t length)
{
    if (length < kTagLength || !CheckEncryptedUDID(data)) return -1;
    const char* base64 = data + kTagLength;
    std::vector<char> text(size_t(base64_decoded_length(base64)) + 1, '\0');
    base64_decode(base64, text.size(), text.data(), true);
    return JSONToDSMap(text.data(), -1);
}

} // namespace

char* EncryptUDID()
{
    const std::string tag = Tag();
    char* block = static_cast<char*>(MemoryManager::Alloc(kTagLength + 1, __FILE__, __LINE__, true));
    std::memcpy(block, tag.c_str(), kTagLength + 1);
    return block;
}

bool CheckEncryptedUDID(const char* text)
{
    if (!text) return false;
    const std::string tag = Tag();
    bool same = true;
    for (size_t piece = 0; piece < kTagLength; piece += 8)
        same &= std::strncmp(text + piece, tag.c_str() + piece, 8) == 0;
    return same;
}

BUILTIN_ROUTINE(F_DsMapSecureSave)
{
    const ArgumentView arg(argc, args);
    const int32_t map = arg.Int32(0);
    const char* name = arg.String(1);
    const std::string data = Encoded(map);
    // A failed write is reported (the file layer prints its line), not taken for success.
    ReplaceReal(&result, LoadSave::WriteFile(name, data.data(), int(data.size())) ? 0 : -1);
}

BUILTIN_ROUTINE(F_DsMapSecureLoad)
{
    const char* name = ArgumentView(argc, args).String(0);
    ReplaceReal(&result, -1);
    if (!LoadSave::SaveFileExists(name)) return;
    int length = 0;
    char* data = LoadSave::ReadSaveFile(name, &length); // NUL-terminated
    if (!data) return;
    ReplaceReal(&result, Decoded(data, size_t(length)));
    MemoryManager::Free(data);
}

BUILTIN_ROUTINE(F_DsMapSecureSaveBuffer)
{
    const ArgumentView arg(argc, args);
    const int32_t map = arg.Int32(0);
    const int32_t buffer = arg.Int32(1);
    const OwnedValue text(Encoded(map).c_str());
    ReplaceReal(&result, QXKSC_BUFFER_Write(buffer, eBuffer_Text, text.v));
}

// The tag is read at the buffer's position and the rest after it, up to the buffer's end (the
// data is "size - 80" bytes after the tag only when it starts at the buffer's beginning).
BUILTIN_ROUTINE(F_DsMapSecureLoadBuffer)
{
    IBuffer* buffer = GetIBuffer(ArgumentView(argc, args).Int32(0));
    ReplaceReal(&result, -1);
    if (!buffer) return;
    const int64_t left = int64_t(buffer->GetSize()) - std::max<int64_t>(buffer->GetPosition(), 0);
    if (left < int64_t(kTagLength)) return;
    std::vector<char> data(size_t(left) + 1, '\0');
    const int64_t read = buffer->Read(data.data(), 1, uint64_t(left));
    ReplaceReal(&result, Decoded(data.data(), size_t(read)));
}
