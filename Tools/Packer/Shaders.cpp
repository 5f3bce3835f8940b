// Game shaders.
#include "Tools/Packer/Shaders.h"

// Builds the shader chunk in two passes, first reserving one offset slot per entry and then
// pointing each filled slot at its record. Empty entries keep their place, so a shader's index is
// its position in `shaders`.
void Pack_Shaders(PackFile& file, const std::vector<std::optional<PackShader>>& shaders)
{
    PackChunk& chunk = file.Add("SHDR");
    chunk.U32(static_cast<uint32_t>(shaders.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < shaders.size(); ++i)
        slots.push_back(chunk.Slot());
    for (size_t i = 0; i < shaders.size(); ++i)
    {
        if (!shaders[i]) continue;
        const PackShader& shader = *shaders[i];
        chunk.PointHere(slots[i]);
        chunk.Text(shader.name.c_str());
        // Type 1 with a version gives 0x80000001; without one it stays 1.
        chunk.U32(static_cast<uint32_t>(shader.type) | (shader.version ? 0x80000000u : 0u));
        chunk.U32(0);
        chunk.U32(0);
        chunk.Text(shader.vertex ? shader.vertex->c_str() : nullptr);
        chunk.Text(shader.fragment ? shader.fragment->c_str() : nullptr);
        chunk.Zeros(16);
        chunk.U32(static_cast<uint32_t>(shader.attributes.size()));
        for (const std::string& attribute : shader.attributes)
            chunk.Text(attribute.c_str());
        if (!shader.version) continue;
        chunk.U32(*shader.version);
        // The tests add up: version 0 gets no zero bytes, version 1 gets 32 and version 2 gets 48.
        if (*shader.version > 0) chunk.Zeros(32);
        if (*shader.version > 1) chunk.Zeros(16);
    }
}
