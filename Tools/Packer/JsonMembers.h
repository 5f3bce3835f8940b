#pragma once
// Reading JSON texts the way the packer's description is read: a strict parse, and one table of
// fields per object (Members) that refuses unknown keys, reads each plain member into its
// destination and reports every fault as one line "$.path: fault". The game's manifest reader
// (Tools/GameTools) reads its text the same way.
#include <json-c/json.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace packjson
{
// A fault in the description: the JSON path and what is wrong there.
struct DescriptionError : std::runtime_error
{
    DescriptionError(const std::string& path, const std::string& what)
        : std::runtime_error(path + ": " + what)
    {
    }
};

struct JsonDeleter
{
    void operator()(json_object* object) const { json_object_put(object); }
};
struct TokenerDeleter
{
    void operator()(json_tokener* tokener) const { json_tokener_free(tokener); }
};

inline std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

// Whether a member must be present.
enum Presence
{
    kOptional,
    kRequired,
};

// Where a member's value goes; the destination's type says how the member is read. None: the
// key is allowed and read by hand after the table.
using Destination = std::variant<std::monostate, bool*, int32_t*, uint32_t*, uint64_t*, float*, std::string*,
                                 std::optional<int32_t>*, std::optional<uint32_t>*, std::optional<float>*,
                                 std::optional<std::string>*, uint8_t (*)[16]>;

// One member of a JSON object: its key, its destination, the range of an integer or the names of
// a choice (stored as the index of the name given), and whether it must be present. Every object
// is read through one table of these: its keys are the allowed keys, its rows the plain reads.
struct Field
{
    // Read by hand after the table.
    Field(const char* key, Presence presence = kOptional) : key(key), required(presence == kRequired) {}
    Field(const char* key, bool& out) : key(key), to(&out) {}
    Field(const char* key, uint64_t& out) : key(key), to(&out) {}
    Field(const char* key, float& out) : key(key), to(&out) {}
    Field(const char* key, std::optional<float>& out) : key(key), to(&out) {}
    Field(const char* key, uint8_t (&out)[16]) : key(key), to(&out) {}
    Field(const char* key, std::string& out, Presence presence = kOptional)
        : key(key), to(&out), required(presence == kRequired)
    {
    }
    Field(const char* key, std::optional<std::string>& out) : key(key), to(&out) {}
    template <typename T>
    Field(const char* key, T& out, int64_t low, int64_t high, Presence presence = kOptional)
        : key(key), to(&out), low(low), high(high), required(presence == kRequired)
    {
    }
    template <size_t N>
    Field(const char* key, int32_t& out, const char* const (&names)[N], Presence presence = kOptional)
        : key(key), to(&out), choices(names), required(presence == kRequired)
    {
    }

    const char* key;
    Destination to;
    int64_t low = 0;
    int64_t high = 0;
    std::span<const char* const> choices;
    bool required = false;
};

// An object's members: unknown keys are refused, then the table's rows are read in order.
class Members
{
public:
    Members(json_object* object, std::string path, std::span<const Field> fields)
        : m_object(object), m_path(std::move(path))
    {
        if (!json_object_is_type(object, json_type_object))
            throw DescriptionError(m_path, "expected an object");
        json_object_iterator it = json_object_iter_begin(object);
        const json_object_iterator end = json_object_iter_end(object);
        for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it))
        {
            const char* key = json_object_iter_peek_name(&it);
            const auto known = [key](const Field& field) { return std::strcmp(field.key, key) == 0; };
            if (std::none_of(fields.begin(), fields.end(), known))
                throw DescriptionError(m_path + "." + key, "unknown key");
        }
        for (const Field& field : fields)
            Read(field);
    }

    const std::string& Path() const { return m_path; }
    std::string PathOf(const char* key) const { return m_path + "." + key; }

    // The member, or null when absent.
    json_object* Get(const char* key) const
    {
        json_object* value = nullptr;
        return json_object_object_get_ex(m_object, key, &value) ? value : nullptr;
    }

    // One row: an absent member leaves its destination as it was.
    void Read(const Field& field) const
    {
        json_object* value = Get(field.key);
        if (!value)
        {
            if (field.required) throw DescriptionError(PathOf(field.key), "missing");
            return;
        }
        std::visit([&](auto to) { Store(to, value, field, PathOf(field.key)); }, field.to);
    }

    std::string RequiredText(const char* key) const
    {
        json_object* value = Get(key);
        if (!value) throw DescriptionError(PathOf(key), "missing");
        return TextValue(value, PathOf(key));
    }

    static int64_t IntegerValue(json_object* value, const std::string& path, int64_t low, int64_t high)
    {
        if (json_object_is_type(value, json_type_int))
        {
            const int64_t number = json_object_get_int64(value);
            // Values above the signed 64-bit range read back as INT64_MAX: out of every range here.
            if (number >= low && number <= high) return number;
        }
        throw DescriptionError(path, "expected an integer from " + std::to_string(low) + " to " +
                                         std::to_string(high));
    }

    static float NumberValue(json_object* value, const std::string& path)
    {
        if (!json_object_is_type(value, json_type_int) && !json_object_is_type(value, json_type_double))
            throw DescriptionError(path, "expected a number");
        return static_cast<float>(json_object_get_double(value));
    }

    static std::string TextValue(json_object* value, const std::string& path)
    {
        if (!json_object_is_type(value, json_type_string)) throw DescriptionError(path, "expected a string");
        const char* text = json_object_get_string(value);
        const size_t length = static_cast<size_t>(json_object_get_string_len(value));
        if (std::strlen(text) != length) throw DescriptionError(path, "string holds a NUL character");
        return std::string(text, length);
    }

private:
    static void Store(std::monostate, json_object*, const Field&, const std::string&) {}

    template <typename T>
    static void Store(std::optional<T>* to, json_object* value, const Field& field, const std::string& path)
    {
        T out{};
        Store(&out, value, field, path);
        *to = std::move(out);
    }

    static void Store(bool* to, json_object* value, const Field&, const std::string& path)
    {
        if (!json_object_is_type(value, json_type_boolean))
            throw DescriptionError(path, "expected true or false");
        *to = json_object_get_boolean(value);
    }

    static void Store(int32_t* to, json_object* value, const Field& field, const std::string& path)
    {
        if (field.choices.empty())
        {
            *to = static_cast<int32_t>(IntegerValue(value, path, field.low, field.high));
            return;
        }
        const std::string text = TextValue(value, path);
        std::string list;
        for (size_t i = 0; i < field.choices.size(); ++i)
        {
            if (text == field.choices[i])
            {
                *to = static_cast<int32_t>(i);
                return;
            }
            list += (i ? ", " : "") + Quoted(field.choices[i]);
        }
        throw DescriptionError(path, "expected one of " + list);
    }

    static void Store(uint32_t* to, json_object* value, const Field& field, const std::string& path)
    {
        *to = static_cast<uint32_t>(IntegerValue(value, path, field.low, field.high));
    }

    static void Store(uint64_t* to, json_object* value, const Field&, const std::string& path)
    {
        if (!json_object_is_type(value, json_type_int) || json_object_get_int64(value) < 0)
            throw DescriptionError(path, "expected an integer from 0 to 18446744073709551615");
        *to = json_object_get_uint64(value);
    }

    static void Store(float* to, json_object* value, const Field&, const std::string& path)
    {
        *to = NumberValue(value, path);
    }

    static void Store(std::string* to, json_object* value, const Field&, const std::string& path)
    {
        *to = TextValue(value, path);
    }

    // 32 hexadecimal digits.
    static void Store(uint8_t (*to)[16], json_object* value, const Field&, const std::string& path)
    {
        const std::string text = TextValue(value, path);
        auto digit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
        if (text.size() != 32 || !std::all_of(text.begin(), text.end(), digit))
            throw DescriptionError(path, "expected 32 hexadecimal digits");
        for (int i = 0; i < 16; ++i)
            (*to)[i] = static_cast<uint8_t>(std::stoul(text.substr(2 * i, 2), nullptr, 16));
    }

    json_object* m_object;
    std::string m_path;
};

// The elements of an array member (absent: none).
inline std::vector<json_object*> Elements(const Members& members, const char* key)
{
    json_object* value = members.Get(key);
    if (!value) return {};
    if (!json_object_is_type(value, json_type_array))
        throw DescriptionError(members.PathOf(key), "expected an array");
    std::vector<json_object*> out;
    for (size_t i = 0; i < json_object_array_length(value); ++i)
        out.push_back(json_object_array_get_idx(value, i));
    return out;
}

inline std::string ElementPath(const Members& members, const char* key, size_t index)
{
    return members.PathOf(key) + "[" + std::to_string(index) + "]";
}

// Parses `length` bytes of strict JSON (no comments, no trailing commas, nothing after the
// value). Null, with `error` set to one line, when the text does not parse; `subject` names the
// text in those lines ("description").
inline std::unique_ptr<json_object, JsonDeleter> ParseStrict(const char* text, size_t length,
                                                             const char* subject, std::string& error)
{
    if (length > INT32_MAX)
    {
        error = std::string("$: ") + subject + " too large";
        return nullptr;
    }
    std::unique_ptr<json_tokener, TokenerDeleter> tokener(json_tokener_new());
    json_tokener_set_flags(tokener.get(), JSON_TOKENER_STRICT);
    std::unique_ptr<json_object, JsonDeleter> root(
        json_tokener_parse_ex(tokener.get(), text, static_cast<int>(length)));
    const json_tokener_error status = json_tokener_get_error(tokener.get());
    size_t end = json_tokener_get_parse_end(tokener.get());
    if (status != json_tokener_success || !root)
    {
        const char* what =
            status == json_tokener_continue ? "unexpected end of text" : json_tokener_error_desc(status);
        error = "$: JSON syntax error at character " + std::to_string(end) + ": " + what;
        return nullptr;
    }
    while (end < length && std::isspace(static_cast<unsigned char>(text[end])))
        ++end;
    if (end != length)
    {
        error = std::string("$: text after the ") + subject + " at character " + std::to_string(end);
        return nullptr;
    }
    return root;
}
} // namespace packjson
