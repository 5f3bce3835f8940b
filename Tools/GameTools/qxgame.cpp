// qxgame: the game's code tables and data-file input from GameData/manifest.json.
//
//   qxgame tables <manifest> <game folder>      writes <game folder>/Generated
//   qxgame pack <manifest> <folder> [--lean]    writes the packer's input (game.json, art, sound)
//   qxgame sheet <manifest> <folder>            writes game-art.png and game-sprites.md into <folder>
//
// Exit status 0 on success; on a fault one line on standard error and status 1.
#include <cstdio>
#include <cstring>
#include <string>

#include "Tools/GameTools/Layout.h"
#include "Tools/GameTools/Manifest.h"
#include "Tools/GameTools/Pack.h"
#include "Tools/GameTools/Sheet.h"
#include "Tools/GameTools/Tables.h"

namespace
{
int Usage()
{
    std::fprintf(stderr, "usage: qxgame tables <manifest> <game folder>\n"
                         "       qxgame pack <manifest> <folder> [--lean]\n"
                         "       qxgame sheet <manifest> <folder>\n");
    return 1;
}

int Fail(const std::string& error)
{
    std::fprintf(stderr, "qxgame: %s\n", error.c_str());
    return 1;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) return Usage();
    const std::string command = argv[1];
    Manifest manifest;
    GameLayout layout;
    std::string error;
    if (!Manifest_ReadFile(argv[2], manifest, error)) return Fail(error);
    if (!Layout_Make(manifest, layout, error)) return Fail(error);

    if (command == "tables" && argc == 4)
    {
        const std::string game = argv[3];
        const GeneratedFiles files = Tables_Generate(manifest, layout, Tables_FindWritten(manifest, game));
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
    return Usage();
}
