#pragma once
// A dough colour taken from the item catalogue's dough colour table, with or
// without the colour shift of baking.
#include <cstdint>

#include "ccTypes.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class CookiesColor : public NSObject {
public:
    CookiesColor() = default;
    // Black, dough id 0.
    bool init() { return true; }
    // The colour of the dough colour entry for the id, from the shared game's catalogue.
    bool initWithDoughId(int32_t doughId);
    bool initWithDoughId(int32_t doughId, ccColor3B temperature);

    void setColorWithDoughId(int32_t doughId);
    void setColorWithDoughId(int32_t doughId, ccColor3B temperature);

    ccColor3B color() const { return color_; }
    int32_t doughId() const { return doughId_; }

    // The colour rule on a dough colour entry: each channel is the low 8 bits of
    // ("redChannel" / "greenChannel" / "blueChannel" as a float + the
    // temperature's byte) truncated toward zero. A missing entry or key reads 0.
    static ccColor3B colorForEntry(const PlistValue& entry, ccColor3B temperature = ccColor3B{0, 0, 0});
    // The low 8 bits of the value truncated toward zero; NaN, infinities and
    // values no 64-bit integer holds read as 0.
    static GLubyte lowByteOf(float value);

    // The entry for the id in the game root's catalogue; null when there is no
    // game root, no catalogue or no entry.
    static PlistValue doughColorEntry(int32_t doughId);

protected:
    ~CookiesColor() override = default;

private:
    ccColor3B color_{0, 0, 0};
    int32_t doughId_ = 0;
};
