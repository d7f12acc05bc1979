#pragma once
// What a scene shows as soon as it is entered (asset keys of pictures and
// sheets) and where a player can go from it, so that the pictures of the
// scenes one tap away are loaded in the background before a tap asks for
// them. Pictures that depend on the player's choices (a dough's ingredients,
// a shape) are left out: they are small and loaded when chosen.
#include <string>
#include <vector>

namespace ScenePictures {

// The scene's own pictures; empty for a scene not listed.
const std::vector<std::string>& picturesOf(const std::string& sceneKey);
// The scenes one step away from it; empty for a scene not listed.
const std::vector<std::string>& scenesAfter(const std::string& sceneKey);
// The pictures worth holding while the scene runs: its own and those of the scenes after it, each once.
std::vector<std::string> picturesAround(const std::string& sceneKey);
// Every scene listed.
std::vector<std::string> sceneKeys();

}  // namespace ScenePictures
