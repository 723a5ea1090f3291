// Feeds arbitrary bytes to the map configuration reader, then, for what it
// accepts, checks the limits it promises and builds the grid it describes:
// every accepted file must give a grid.
//
// Run: fuzz_map_config -dict=tests/fuzz/map_config.dict tests/fuzz/corpus/map_config/
#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "scene/GameMap.h"

namespace {

#define CHECK(cond)                    \
    do {                               \
        if (!(cond)) __builtin_trap(); \
    } while (0)

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzzsupport::silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using cocos2d::MapConfig;
    MapConfig config;
    config.id = 12345;
    if (!MapConfig::read(reinterpret_cast<const char*>(data), size, config)) {
        CHECK(config.id == 12345 && config.mask.empty());  // a refusal leaves the output alone
        return 0;
    }
    CHECK(config.logic_width > 0 && config.logic_height > 0);
    CHECK(config.pixel_width >= 0 && config.pixel_height >= 0);
    const int64_t cells = int64_t(config.logic_width) * config.logic_height;
    CHECK(cells <= static_cast<int64_t>(config.mask.size()));
    for (int64_t extent : {int64_t(config.pixel_width) + config.x_offset, int64_t(config.pixel_height) + config.y_offset})
        CHECK(extent >= 0 && extent <= MapConfig::kMaxTileExtent);
    CHECK(config.x_offset % 80 == 0 && config.y_offset % 40 == 0);
    cocos2d::LogicGrid grid;
    CHECK(grid.load(config.logic_width, config.logic_height, config.mask.data(), config.mask.size()));
    CHECK(grid.getCell(config.logic_width - 1, config.logic_height - 1) ==
          config.mask[static_cast<size_t>(cells - 1)]);
    return 0;
}
