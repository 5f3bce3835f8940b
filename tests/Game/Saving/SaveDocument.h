#pragma once
// The save slot's document as its text shows it, for tests that read what the game saved: the
// records of the "ROOT" list with their members in text order, the bucket that orders a map's
// members, and the document as it reads after a decode (numbers written as digits become reals).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/GameScenario.h"

// The bucket of a map key: the low 8 bits of the CRC-32 register (reflected 0xEDB88320, start
// 0xFFFFFFFF, no final inversion) over its bytes.
inline int Bucket(const std::string& key)
{
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : key)
    {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return int(crc & 0xFF);
}

// The text with the first `from` replaced by `to` (unchanged when it holds no `from`).
inline std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One record of a document as its text shows it: the members' names and value texts in order.
using Members = std::vector<std::pair<std::string, std::string>>;

// The records of the document's "ROOT" list, read from the text the encoder writes (no nesting
// inside a record). Empty when the text has no such list.
inline std::vector<Members> RecordsOf(const std::string& text)
{
    std::vector<Members> records;
    size_t at = text.find("\"ROOT\": [");
    if (at == std::string::npos) return records;
    at += 9;
    auto readString = [&](size_t& i)
    {
        std::string out = "\"";
        for (++i; i < text.size() && text[i] != '"'; ++i)
        {
            out += text[i];
            if (text[i] == '\\') out += text[++i];
        }
        ++i;
        return out + "\"";
    };
    while (at < text.size())
    {
        const size_t open = text.find('{', at), close = text.find(']', at);
        if (open == std::string::npos || close < open) break;
        Members members;
        size_t i = open + 1;
        while (i < text.size() && text[i] != '}')
        {
            while (text[i] == ' ' || text[i] == ',')
                ++i;
            if (text[i] == '}') break;
            std::string key = readString(i);
            key = key.substr(1, key.size() - 2);
            i += 2; // ": "
            std::string value;
            if (text[i] == '"')
                value = readString(i);
            else
                while (i < text.size() && text[i] != ',' && text[i] != ' ')
                    value += text[i++];
            members.push_back({key, value});
        }
        records.push_back(members);
        at = i + 1;
    }
    return records;
}

// The document with every number written as digits only (a 64-bit integer) written as a real
// ("%lf"), as it reads after a decode.
inline std::string DigitsAsReals(const std::string& text)
{
    std::string out;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            out += c;
            if (c == '\\') out += text[++i];
            if (c == '"') inString = false;
            continue;
        }
        if (c == '"') inString = true;
        const bool startsNumber =
            (c == '-' || std::isdigit(static_cast<unsigned char>(c))) && i > 0 && text[i - 1] == ' ';
        if (!startsNumber)
        {
            out += c;
            continue;
        }
        size_t end = i + 1;
        while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == '.'))
            ++end;
        const std::string number = text.substr(i, end - i);
        out += number.find('.') == std::string::npos ? number + ".000000" : number;
        i = end - 1;
    }
    return out;
}

// The value text of member `key` of a record, "<absent>" when it has none.
inline std::string MemberOf(const Members& record, const std::string& key)
{
    for (const auto& [name, value] : record)
        if (name == key) return value;
    return "<absent>";
}

// The records whose "obj" is `object`, in document order.
inline std::vector<Members> RecordsOfKind(const std::vector<Members>& records, const std::string& object)
{
    std::vector<Members> found;
    for (const Members& record : records)
        if (MemberOf(record, "obj") == "\"" + object + "\"") found.push_back(record);
    return found;
}

// The mismatches, one line each, between an `each` probe (`probed`: x, y and value per instance)
// and the records of `object` in the document: every probed instance has a record at its
// position (within a thousandth of a pixel) whose member `key` holds the same number (the save
// writes six decimals) or text. "" when every one matches.
inline std::string ProbedMatchSaved(const std::vector<EachProbe>& probed, const std::string& document,
                                    const std::string& object, const std::string& key)
{
    const std::vector<Members> records = RecordsOfKind(RecordsOf(document), object);
    const auto number = [](const std::string& text, double& out)
    {
        char* end = nullptr;
        out = std::strtod(text.c_str(), &end);
        return !text.empty() && end && *end == '\0';
    };
    // Each record's position, read once and sorted by x, so that a probe's search looks only at
    // the records near its x (a world holds thousands of each kind). Of several records at a
    // probe's position the last in document order is its record.
    struct Placed
    {
        double x, y;
        size_t index;
    };
    std::vector<Placed> placed;
    for (size_t index = 0; index < records.size(); ++index)
    {
        double x = 0, y = 0;
        if (number(MemberOf(records[index], "x"), x) && number(MemberOf(records[index], "y"), y) &&
            !std::isnan(x) && !std::isnan(y))
            placed.push_back({x, y, index});
    }
    std::sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) { return a.x < b.x; });
    std::string faults;
    for (const EachProbe& probe : probed)
    {
        const Members* found = nullptr;
        size_t foundIndex = 0;
        auto near = std::lower_bound(placed.begin(), placed.end(), probe.x - 2e-3,
                                     [](const Placed& place, double x) { return place.x < x; });
        for (; near != placed.end() && near->x < probe.x + 2e-3; ++near)
            if (std::fabs(near->x - probe.x) < 1e-3 && std::fabs(near->y - probe.y) < 1e-3 &&
                (!found || near->index > foundIndex))
            {
                found = &records[near->index];
                foundIndex = near->index;
            }
        const std::string where = object + " at " + std::to_string(probe.x) + ", " + std::to_string(probe.y);
        if (!found)
        {
            faults += where + ": no record\n";
            continue;
        }
        const std::string saved = MemberOf(*found, key);
        double a = 0, b = 0;
        const bool same = number(saved, a) && number(probe.value, b)
                              ? std::fabs(a - b) <= 5e-7 + 1e-9 * std::fabs(a)
                              : saved == probe.value;
        if (!same) faults += where + ": " + key + " saved " + saved + ", probed " + probe.value + "\n";
    }
    return faults;
}

// The slot's main document a scenario's game-end save wrote ("savedGameOne.sav" without its NUL),
// "" when there is none.
inline std::string GameEndDocument(const ScenarioOutcome& run, const std::string& file = "savedGameOne.sav")
{
    const auto saved = run.saves.find(file);
    if (saved == run.saves.end() || saved->second.empty()) return "";
    return saved->second.substr(0, saved->second.size() - 1);
}

// One value a scenario's save check compares: the variable an `each` probe reads on every
// instance of `object`, and the member `key` of the object's records that saves it.
struct SavedProbe
{
    const char* object;
    const char* variable;
    const char* key;
};

// The probe lines a save check needs, read at `frame` (the end frame: the game-end save follows
// them).
inline std::vector<std::string> SaveCheckProbes(int frame, const std::vector<SavedProbe>& checks)
{
    std::vector<std::string> lines;
    for (const SavedProbe& check : checks)
        lines.push_back("probe " + std::to_string(frame) + " each " + check.object + " " + check.variable);
    return lines;
}

// The mismatches, one line each, between the probes of SaveCheckProbes and `document`: every
// object probed at least once, as many records of it as instances, and each instance's value in
// the member of its record at its place. "" when everything matches.
inline std::string SavedAsProbed(const ScenarioOutcome& run, int frame, const std::string& document,
                                 const std::vector<SavedProbe>& checks)
{
    const std::vector<Members> records = RecordsOf(document);
    std::string faults;
    for (const SavedProbe& check : checks)
    {
        const std::vector<EachProbe> probed =
            run.Each(frame, std::string(check.object) + " " + check.variable);
        const size_t saved = RecordsOfKind(records, check.object).size();
        if (probed.empty()) faults += std::string(check.object) + ": none probed\n";
        if (saved != probed.size())
            faults += std::string(check.object) + ": " + std::to_string(saved) + " records for " +
                      std::to_string(probed.size()) + " instances\n";
        faults += ProbedMatchSaved(probed, document, check.object, check.key);
    }
    return faults;
}
