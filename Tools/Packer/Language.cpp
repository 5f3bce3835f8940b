// The language table.
#include "Tools/Packer/Language.h"

#include <cstdint>

void Pack_Language(PackFile& file, const PackLanguages& table)
{
    PackChunk& chunk = file.Add("LANG");
    chunk.U32(1);
    chunk.U32(static_cast<uint32_t>(table.languages.size()));
    chunk.U32(static_cast<uint32_t>(table.ids.size()));
    for (const std::string& id : table.ids)
        chunk.Text(id.c_str());
    for (const PackLanguage& language : table.languages)
    {
        chunk.Text(language.name ? language.name->c_str() : nullptr);
        chunk.Text(language.region ? language.region->c_str() : nullptr);
        // The loop runs over the ids, not the texts, so each language takes the same number of
        // words: with three ids and one text, two zeros follow it. Texts beyond the last id are
        // not written.
        for (size_t i = 0; i < table.ids.size(); ++i)
            chunk.Text(i < language.texts.size() ? language.texts[i].c_str() : nullptr);
    }
}
