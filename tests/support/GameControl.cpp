/*
 * Turns the text of a control file into a ControlFile and stops at the first fault. Control_Read
 * hands the lines in turn to ReadLine, which has SplitWords cut one into words, takes these
 * through a LineReader, and then either sets a field of the file or appends a ControlLine.
 * ReadLine answers with an empty string for a sound line and with the reason otherwise. Frames are
 * held against the end line only after the loop. Control_CheckLine sends a single line down the
 * same path with an empty file.
 */
#include "support/GameControl.h"

#include <charconv>
#include <cmath>
#include <sstream>

namespace
{
// A line's words; a word in double quotes keeps its blanks and is marked as a text.
struct Word
{
    std::string text;
    bool quoted = false;
};

// An unquoted word runs to the next blank and keeps quotes inside it, so a"b is one word. A quoted
// word ends at its closing quote, blank or not: "a b"c gives the text a b and then the word c.
bool SplitWords(const std::string& line, std::vector<Word>& words, std::string& why)
{
    for (size_t at = 0; at < line.size();)
    {
        if (line[at] == ' ' || line[at] == '\t' || line[at] == '\r')
        {
            ++at;
            continue;
        }
        Word word;
        if (line[at] != '"')
        {
            const size_t end = line.find_first_of(" \t\r", at);
            word.text = line.substr(at, end == std::string::npos ? std::string::npos : end - at);
            at = end == std::string::npos ? line.size() : end;
            words.push_back(word);
            continue;
        }
        word.quoted = true;
        bool closed = false;
        // The loop's step runs once more after the closing quote is seen, which leaves `at` just
        // behind it.
        for (++at; at < line.size() && !closed; ++at)
        {
            if (line[at] == '\\' && at + 1 < line.size() && (line[at + 1] == '"' || line[at + 1] == '\\'))
                word.text += line[++at];
            else if (line[at] == '"')
                closed = true;
            else
                word.text += line[at];
        }
        if (!closed)
        {
            why = "a text without its closing quote";
            return false;
        }
        words.push_back(word);
    }
    return true;
}

// The number must use up the entire text: 5x fails because reading stops before the end.
// from_chars also reads inf and nan, which isfinite turns away.
bool Number(const std::string& text, double& out)
{
    const char* end = text.data() + text.size();
    const auto read = std::from_chars(text.data(), end, out);
    return read.ec == std::errc() && read.ptr == end && std::isfinite(out);
}

// A number too large for int64_t fails through read.ec. `out` may be written even when the answer
// is false, as with -1 for a low of 0.
bool Whole(const std::string& text, int64_t low, int64_t& out)
{
    const char* end = text.data() + text.size();
    const auto read = std::from_chars(text.data(), end, out);
    return read.ec == std::errc() && read.ptr == end && out >= low;
}

// Takes a line's words in order and keeps the reason when one is missing or does not fit. Callers
// chain the calls with &&, so the first failure ends the reading and its reason is not
// overwritten. It refers to the caller's vector, which must outlive it.
class LineReader
{
public:
    LineReader(const std::vector<Word>& words) : m_words(words) {}

    bool Done() const { return m_next == m_words.size(); }
    std::string Fault() const { return m_fault; }

    bool Name(std::string& out, const char* what)
    {
        if (!Take(what)) return false;
        out = m_words[m_next - 1].text;
        return Check(!m_words[m_next - 1].quoted && !out.empty(), what);
    }
    bool Integer(int64_t& out, int64_t low, const char* what)
    {
        return Take(what) &&
               Check(!m_words[m_next - 1].quoted && Whole(m_words[m_next - 1].text, low, out), what);
    }
    bool Frame(int& out)
    {
        int64_t frame = 0;
        if (!Integer(frame, 0, "a frame (a whole number from 0)")) return false;
        // The bound keeps the cast to int in range: 100000000 passes, 100000001 does not.
        if (!Check(frame <= 100000000, "a frame below 100000001")) return false;
        out = int(frame);
        return true;
    }
    bool Value(ControlValue& out)
    {
        if (!Take("a value")) return false;
        const Word& word = m_words[m_next - 1];
        out.isText = word.quoted;
        out.text = word.text;
        return word.quoted || Check(Number(word.text, out.number), "a number or a text in double quotes");
    }
    bool Coordinate(ControlCoordinate& out)
    {
        if (!Take("a coordinate")) return false;
        const std::string& text = m_words[m_next - 1].text;
        // p+40 gives the player's coordinate with offset 40. A sign with nothing behind it, as in
        // p+, is treated as a plain number and refused there.
        out.fromPlayer = text.size() > 2 && text[0] == 'p' && (text[1] == '+' || text[1] == '-');
        if (!out.fromPlayer) return Check(Number(text, out.offset), "a coordinate: a number, or p+d or p-d");
        // from_chars takes a minus sign itself, so without the test of text[2] the word p--3 would
        // pass and come out as +3. That index exists because the text is longer than two.
        const bool read = Number(text.substr(2), out.offset) && text[2] != '-' && text[2] != '+';
        if (text[1] == '-') out.offset = -out.offset;
        return Check(read, "a coordinate: a number, or p+d or p-d");
    }
    // The words from `first` on, joined by single blanks, as written (texts quoted again).
    std::string From(size_t first) const
    {
        // Index 0 is the keyword, so From(1) starts at its first argument. A `first` past the last
        // word gives an empty string.
        std::string joined;
        for (size_t i = first; i < m_words.size(); ++i)
        {
            if (!joined.empty()) joined += ' ';
            joined += m_words[i].quoted ? Quoted(m_words[i].text) : m_words[i].text;
        }
        return joined;
    }

private:
    static std::string Quoted(const std::string& text)
    {
        std::string out = "\"";
        for (char c : text)
        {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out + "\"";
    }
    // Moves on before the word is looked at: the word just taken is m_words[m_next - 1], which
    // Check and the readers rely on.
    bool Take(const char* what)
    {
        if (m_next < m_words.size())
        {
            ++m_next;
            return true;
        }
        m_fault = std::string("missing ") + what;
        return false;
    }
    bool Check(bool sound, const char* what)
    {
        if (!sound) m_fault = "'" + m_words[m_next - 1].text + "' is not " + what;
        return sound;
    }

    const std::vector<Word>& m_words;
    size_t m_next = 1; // the keyword is read
    std::string m_fault;
};

bool Stage(const std::string& text, LoadSaveWriteStage& out)
{
    if (text == "half")
        out = LoadSaveWriteStage::HalfWritten;
    else if (text == "synced")
        out = LoadSaveWriteStage::Synced;
    else if (text == "renamed")
        out = LoadSaveWriteStage::Renamed;
    else
        return false;
    return true;
}

// Reads one line into `file`; "" when sound, else why not.
std::string ReadLine(const std::string& line, int lineNumber, ControlFile& file)
{
    std::vector<Word> words;
    std::string why;
    if (!SplitWords(line, words, why)) return why;
    // Blank and comment lines are sound and add nothing. An unquoted word has at least one
    // character, so reading text[0] is allowed once `quoted` is ruled out.
    if (words.empty() || (!words[0].quoted && words[0].text[0] == '#')) return "";
    LineReader read(words);
    const std::string& keyword = words[0].text;
    ControlLine entry;
    entry.lineNumber = lineNumber;
    entry.text = keyword + " " + read.From(1);
    // `framed` stays true for lines that become a ControlLine; room, stats and killwrite clear it
    // because they carry no frame and go into fields of their own.
    bool framed = true, sound = false;
    if (keyword == "room")
    {
        framed = false;
        int64_t room = 0;
        sound = read.Integer(room, 0, "a room index") && file.room < 0;
        if (sound) file.room = int(room);
        // With no fault from the reader, the only test that can have failed is file.room < 0, so
        // the line is a repeat.
        if (read.Fault().empty() && !sound) return "a second room line";
    }
    else if (keyword == "stats")
    {
        framed = false;
        int64_t every = 0;
        sound = read.Integer(every, 1, "a frame count from 1") && file.statsEvery == 0;
        if (sound) file.statsEvery = int(every);
        if (read.Fault().empty() && !sound) return "a second stats line";
    }
    else if (keyword == "killwrite")
    {
        framed = false;
        KillWrite kill;
        std::string stage;
        sound = read.Name(kill.file, "a file name") && read.Name(stage, "a stage");
        if (sound && !Stage(stage, kill.stage))
            return "'" + stage + "' is not a stage (half, synced, renamed)";
        if (sound) file.killWrites.push_back(kill);
    }
    else if (keyword == "set")
    {
        std::string scope;
        entry.kind = ControlKind::Set;
        sound = read.Frame(entry.frame) && read.Name(scope, "global") && read.Name(entry.name, "a name") &&
                read.Value(entry.value);
        if (sound && scope != "global") return "'" + scope + "' is not global";
    }
    else if (keyword == "setvar")
    {
        entry.kind = ControlKind::SetVar;
        sound = read.Frame(entry.frame) && read.Name(entry.object, "an object or last") &&
                read.Name(entry.name, "a name") && read.Value(entry.value);
    }
    else if (keyword == "create")
    {
        entry.kind = ControlKind::Create;
        sound = read.Frame(entry.frame) && read.Name(entry.object, "an object") && read.Coordinate(entry.x) &&
                read.Coordinate(entry.y) && read.Name(entry.layer, "a layer");
    }
    else if (keyword == "grid")
    {
        entry.kind = ControlKind::Grid;
        sound = read.Frame(entry.frame) && read.Name(entry.name, "a global") &&
                read.Integer(entry.a, 1, "a width from 1") && read.Integer(entry.b, 1, "a height from 1");
    }
    else if (keyword == "cell")
    {
        entry.kind = ControlKind::Cell;
        sound = read.Frame(entry.frame) && read.Name(entry.name, "a global") &&
                read.Integer(entry.a, 0, "a column from 0") && read.Integer(entry.b, 0, "a row from 0") &&
                read.Value(entry.value);
    }
    else if (keyword == "time")
    {
        entry.kind = ControlKind::Time;
        sound = read.Frame(entry.frame) && read.Integer(entry.a, 0, "a time in microseconds from 0");
    }
    else if (keyword == "probe")
    {
        std::string what;
        sound = read.Frame(entry.frame) && read.Name(what, "global, var, count, active, cell or each");
        // After a failed read `what` may be empty, and the last branch would then name the wrong
        // cause.
        if (!sound) return read.Fault();
        if (what == "global")
        {
            entry.kind = ControlKind::ProbeGlobal;
            sound = read.Name(entry.name, "a name");
        }
        else if (what == "var" || what == "each")
        {
            entry.kind = what == "var" ? ControlKind::ProbeVar : ControlKind::ProbeEach;
            sound = read.Name(entry.object, "an object") && read.Name(entry.name, "a name");
        }
        else if (what == "count" || what == "active")
        {
            entry.kind = what == "count" ? ControlKind::ProbeCount : ControlKind::ProbeActive;
            sound = read.Name(entry.object, "an object");
        }
        else if (what == "cell")
        {
            entry.kind = ControlKind::ProbeCell;
            sound = read.Name(entry.name, "a global") && read.Integer(entry.a, 0, "a column from 0") &&
                    read.Integer(entry.b, 0, "a row from 0");
        }
        else
        {
            return "'" + what + "' is not global, var, count, active, cell or each";
        }
    }
    else if (keyword == "hash")
    {
        entry.kind = ControlKind::Hash;
        sound = read.Frame(entry.frame);
    }
    else if (keyword == "shot")
    {
        entry.kind = ControlKind::Shot;
        sound = read.Frame(entry.frame) && read.Name(entry.name, "a file name");
        if (sound && entry.frame == 0) return "a shot needs a drawn frame (1 or later)";
    }
    else if (keyword == "end")
    {
        entry.kind = ControlKind::End;
        sound = read.Frame(entry.frame) && file.end < 0;
        if (read.Fault().empty() && !sound) return "a second end line";
        if (sound) file.end = entry.frame;
    }
    else
    {
        return "'" + keyword + "' is not a control line";
    }
    if (!sound) return read.Fault();
    // A line with surplus words is refused even though the ones it needs were fine: room 2 3 fails
    // here, after file.room was set, so a file that failed holds partial results.
    if (!read.Done()) return "more words than '" + keyword + "' takes";
    if (!framed) return "";
    entry.what = read.From(2);
    file.lines.push_back(entry);
    return "";
}
} // namespace

bool Control_Read(const std::string& text, ControlFile& out, std::string& fault)
{
    out = ControlFile{};
    std::istringstream lines(text);
    int number = 0;
    for (std::string line; std::getline(lines, line);)
    {
        const std::string why = ReadLine(line, ++number, out);
        if (why.empty()) continue;
        fault = "line " + std::to_string(number) + ": " + why;
        return false;
    }
    if (out.end < 0)
    {
        fault = "no end line";
        return false;
    }
    for (const ControlLine& line : out.lines)
    {
        // This waits for the full list because the end line may stand anywhere in the file. A
        // frame equal to the end is accepted: with end 10, frame 10 passes and 11 fails.
        if (line.frame <= out.end) continue;
        fault = "line " + std::to_string(line.lineNumber) + ": frame " + std::to_string(line.frame) +
                " comes after the end (" + std::to_string(out.end) + ")";
        return false;
    }
    return true;
}

std::string Control_CheckLine(const std::string& line)
{
    // The file is new for the call, so repeats go unseen: two room lines pass here one by one, and
    // Control_Read refuses the second.
    ControlFile file;
    return ReadLine(line, 1, file);
}
