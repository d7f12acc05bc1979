#pragma once
// The chosen dough flavour and the dough colour, looked up in the catalogue's
// dough colour table. Only the flavour id is archived and copied.
#include "ccTypes.h"
#include "model/Food.h"

class CookiesConfig;
class Temperature;

class Dough : public FoodComponent {
public:
    Dough() = default;
    // Flavour 1; black until a catalogue is set and the colour looked up.
    bool init();
    bool initWithCoder(NSCoder* decoder);

    int doughId() const { return doughId_; }
    void setDoughId(int doughId) { doughId_ = doughId; }
    ccColor3B color() const { return color_; }
    void setColor(ccColor3B color) { color_ = color; }
    // Not owned.
    CookiesConfig* config() const { return config_; }
    void setConfig(CookiesConfig* config) { config_ = config; }

    // The colour of the table entry for the id; black without entry or catalogue.
    void setDoughColor(int doughId);
    // The same shifted by the baking offsets of `temperature` (none when null).
    void setDoughColorWithDoughId(int doughId, const Temperature* temperature);

    // Flavour 1; the colour stays.
    void resetComponent() override;
    const char* componentKey() const override { return kDoughComponentKey; }
    NSObject* copyWithZone() const override;
    void encodeWithCoder(NSCoder* coder) const override;

protected:
    ~Dough() override = default;

private:
    int doughId_ = 0;
    ccColor3B color_{0, 0, 0};
    CookiesConfig* config_ = nullptr;
};
