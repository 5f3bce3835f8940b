// Extensions.
#include "Tools/Packer/Extensions.h"

namespace
{
// An absent text and an empty one stay distinct: nullopt passes null, for which Text leaves a
// plain 0, while an empty string still gets its own entry in STRG.
void OptionalText(PackChunk& chunk, const std::optional<std::string>& text)
{
    chunk.Text(text ? text->c_str() : nullptr);
}

// A list of record offsets, one slot each (0 for an absent record); returns the slots.
template <typename T> std::vector<uint32_t> Slots(PackChunk& chunk, const std::vector<T>& records)
{
    // The whole table is reserved before any record is written, so it lies directly behind the
    // count. A slot that is never given to PointHere keeps its 0.
    chunk.U32(static_cast<uint32_t>(records.size()));
    std::vector<uint32_t> slots;
    for (size_t i = 0; i < records.size(); ++i)
        slots.push_back(chunk.Slot());
    return slots;
}

void Function(PackChunk& chunk, const PackExtensionFunction& function)
{
    OptionalText(chunk, function.name);
    chunk.I32(function.id);
    chunk.I32(function.kind);
    chunk.I32(function.returnType);
    OptionalText(chunk, function.external);
    chunk.U32(static_cast<uint32_t>(function.args.size()));
    for (int32_t type : function.args)
        chunk.I32(type);
}

void File(PackChunk& chunk, const PackExtensionFile& file)
{
    OptionalText(chunk, file.name);
    OptionalText(chunk, file.final);
    OptionalText(chunk, file.init);
    chunk.I32(file.kind);
    const std::vector<uint32_t> slots = Slots(chunk, file.functions);
    for (size_t i = 0; i < file.functions.size(); ++i)
    {
        // PointHere takes the chunk's current size as the target, so it must run before the
        // record's first word is written.
        chunk.PointHere(slots[i]);
        Function(chunk, file.functions[i]);
    }
}

void Package(PackChunk& chunk, const PackExtensionPackage& package)
{
    OptionalText(chunk, package.folder);
    OptionalText(chunk, package.name);
    OptionalText(chunk, package.className);
    const std::vector<uint32_t> slots = Slots(chunk, package.files);
    for (size_t i = 0; i < package.files.size(); ++i)
    {
        // Skipping the record keeps the slot, so the files after it hold their index in the table.
        if (!package.files[i]) continue;
        chunk.PointHere(slots[i]);
        File(chunk, *package.files[i]);
    }
}
} // namespace

void Pack_Extensions(PackFile& file, const std::vector<std::optional<PackExtensionPackage>>& packages)
{
    PackChunk& chunk = file.Add("EXTN");
    const std::vector<uint32_t> slots = Slots(chunk, packages);
    for (size_t i = 0; i < packages.size(); ++i)
    {
        // An empty package likewise costs only its zero slot; later packages keep their numbers.
        if (!packages[i]) continue;
        chunk.PointHere(slots[i]);
        Package(chunk, *packages[i]);
    }
}
