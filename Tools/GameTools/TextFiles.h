#pragma once
// Whole files as bytes for the game's tools: what they read, and what they write only when it
// changed (so an unchanged output keeps its time stamp and the build does nothing more).
#include <string>

// False with `error` naming the file when it cannot be read.
bool TextFiles_Read(const std::string& path, std::string& bytes, std::string& error);
// Writes `bytes` unless the file holds them already. False with `error` naming the file when it
// cannot be written.
bool TextFiles_WriteIfChanged(const std::string& path, const std::string& bytes, std::string& error);
