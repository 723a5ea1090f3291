#pragma once
// Readers for the grid maps and scenario files of the public Moving AI
// path-finding benchmark set, turned into the game's logic grid: '.', 'G' and
// 'S' are open ('1'), everything else is blocked ('0').
#include "PathFinder.h"

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace movingai {

struct Query {
    cocos2d::PathPoint start;
    cocos2d::PathPoint goal;
};

// False when the file cannot be read or is not a well-formed map.
inline bool readMap(const std::string& path, cocos2d::LogicGrid& grid) {
    std::ifstream in(path);
    if (!in) return false;
    long long width = -1, height = -1;
    std::string word;
    while (in >> word && word != "map") {
        if (word == "width") in >> width;
        else if (word == "height") in >> height;
    }
    if (word != "map" || width <= 0 || height <= 0) return false;
    std::string mask;
    mask.reserve(static_cast<size_t>(width * height));
    std::string line;
    std::getline(in, line);  // the rest of the "map" line
    for (long long y = 0; y < height; ++y) {
        if (!std::getline(in, line) || static_cast<long long>(line.size()) < width) return false;
        for (long long x = 0; x < width; ++x) {
            char c = line[static_cast<size_t>(x)];
            mask.push_back(c == '.' || c == 'G' || c == 'S' ? '1' : '0');
        }
    }
    return grid.load(width, height, mask.data(), mask.size());
}

// The queries in file order; a missing file gives none.
inline std::vector<Query> readScenarios(const std::string& path) {
    std::vector<Query> queries;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string bucket, map, width, height;
        Query q;
        if (fields >> bucket >> map >> width >> height >> q.start.x >> q.start.y >> q.goal.x >> q.goal.y)
            queries.push_back(q);
    }
    return queries;
}

}  // namespace movingai
