// qxgame: the game's code tables and data-file input from GameData/manifest.json.
//
//   qxgame tables <manifest> <game folder>      writes <game folder>/Generated
//   qxgame tables <manifest> <game folder> --check
//                                               fails when <game folder>/Generated is not what
//                                               it would write
//   qxgame pack <manifest> <folder> [--lean]    writes the packer's input (game.json, art, sound)
//   qxgame sheet <manifest> <folder>            writes game-art.png and game-sprites.md into <folder>
//   qxgame splash <file>                        draws the runner's splash image into <file> (PNG)
//   qxgame recipes <manifest> <game folder> <readme>
//                                               writes the recipe table of the game's recipe files
//                                               into the readme, between its marker lines
//
// Exit status 0 on success; on a fault one line on standard error and status 1.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Tools/GameTools/Art.h"
#include "Tools/GameTools/Layout.h"
#include "Tools/GameTools/Manifest.h"
#include "Tools/GameTools/Pack.h"
#include "Tools/GameTools/Recipes.h"
#include "Tools/GameTools/Sheet.h"
#include "Tools/GameTools/Tables.h"
#include "Tools/GameTools/TextFiles.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: qxgame tables <manifest> <game folder> [--check]\n"
                         "       qxgame pack <manifest> <folder> [--lean]\n"
                         "       qxgame sheet <manifest> <folder>\n"
                         "       qxgame recipes <manifest> <game folder> <readme>\n"
                         "       qxgame splash <file>\n");
    return 1;
}

int Fail(const std::string& error)
{
    std::fprintf(stderr, "qxgame: %s\n", error.c_str());
    return 1;
}

// The check's one line: which committed tables the manifest no longer makes, and the remedy.
int Stale(const std::vector<std::string>& names)
{
    if (names.empty()) return 0;
    std::string list;
    for (const std::string& name : names)
        list += (list.empty() ? "" : ", ") + name;
    return Fail("Game/Generated is not what GameData/manifest.json makes (" + list +
                "): run scripts/game-tables.sh");
}
} // namespace

int main(int argc, char** argv)
{
    const std::string command = argc > 1 ? argv[1] : "";
    std::string error;
    if (command == "splash" && argc == 3)
    {
        const std::vector<uint8_t> png = Pack_EncodePng(Art_Splash());
        if (!TextFiles_WriteIfChanged(argv[2], std::string(png.begin(), png.end()), error))
            return Fail(error);
        return 0;
    }
    if (argc < 4) return Usage();
    Manifest manifest;
    GameLayout layout;
    if (!Manifest_ReadFile(argv[2], manifest, error)) return Fail(error);
    if (!Layout_Make(manifest, layout, error)) return Fail(error);

    if (command == "tables" && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "--check") == 0)))
    {
        const std::string game = argv[3];
        const GeneratedFiles files = Tables_Generate(manifest, layout, Tables_FindWritten(manifest, game));
        if (argc == 5) return Stale(Tables_Stale(files, game + "/Generated"));
        if (!Tables_Write(files, game + "/Generated", error)) return Fail(error);
        return 0;
    }
    if (command == "pack" && (argc == 4 || (argc == 5 && std::strcmp(argv[4], "--lean") == 0)))
    {
        PackOptionsGame options;
        options.lean = argc == 5;
        if (!Pack_WriteGameInput(manifest, layout, argv[3], options, error)) return Fail(error);
        return 0;
    }
    if (command == "sheet" && argc == 4)
    {
        if (!Sheet_Write(manifest, layout, argv[3], error)) return Fail(error);
        return 0;
    }
    if (command == "recipes" && argc == 5)
    {
        RecipeBook book;
        std::string readme;
        if (!Recipes_Read(argv[3], book, error) || !TextFiles_Read(argv[4], readme, error))
            return Fail(error);
        if (!Recipes_ReplaceBlock(readme, Recipes_Table(book)))
            return Fail(std::string(argv[4]) + ": no recipe markers");
        if (!TextFiles_WriteIfChanged(argv[4], readme, error)) return Fail(error);
        return 0;
    }
    return Usage();
}
