#pragma once
// A slot's main save file holding the player's record alone, with every column of the three grids
// (the keys the writer writes), then the NUL byte every save file ends with: a small game that
// the loader resumes.
#include <string>
#include <utility>

inline std::string SmallSave()
{
    std::string player = "{ \"obj\": \"oPlayer\", \"x\": 5000.0, \"y\": 5000.0, \"hunger\": 200.0, "
                         "\"thirst\": 200.0, \"health\": 150.0, \"stamina\": 100.0, \"backpackEquip\": 0.0, "
                         "\"backpackEquippedNum\": 0.0, \"slectItem\": 0.0, \"playerHold\": 0.0";
    for (auto [word, width] : {std::pair{"Inv", 7}, {"TrunkInv", 16}, {"BackpackInv", 13}})
        for (int column = 0; column < width; ++column)
            player += std::string(", \"") + word + "Item " + std::to_string(column) + "\": 0.0, \"" + word +
                      "Amount " + std::to_string(column) + "\": 0.0";
    return "{ \"ROOT\": [ " + player + " } ] }" + std::string("\0", 1);
}
