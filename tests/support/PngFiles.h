#pragma once
// Plain-coloured PNG files in the test's temporary folder, for widgets that
// load their images by file name.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "engine/image_fixtures.h"

namespace testsupport {

// An opaque w x h picture of one colour; returns its absolute path.
inline std::string writeSolidPng(const std::string& name, int w, int h, uint8_t r = 255, uint8_t g = 255,
                                 uint8_t b = 255) {
    imagefixtures::PngLayout layout;
    layout.width = w;
    layout.height = h;
    for (int y = 0; y < h; ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
        layout.rows.push_back(row);
    }
    const std::string path = ::testing::TempDir() + "ui_" + std::to_string(getpid()) + "_" + name + ".png";
    std::ofstream(path, std::ios::binary) << imagefixtures::encodePng(layout);
    return path;
}

}  // namespace testsupport
