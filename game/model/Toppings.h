#pragma once
// The toppings placed on the cookie, in the order placed. A record is
// {"id": "n" or "n_m", "position": point text, "rotation": "%f" text}.
#include <vector>

#include "model/Food.h"

class Toppings : public FoodComponent {
public:
    Toppings() = default;
    bool init() { return true; }
    bool initWithCoder(NSCoder* decoder);

    void addToppings(const FoodRecord& record);
    // A copy of the list; the records are shared.
    std::vector<FoodRecord> toppingsArray() const { return toppingsArray_; }
    void clearToppingsArray() { toppingsArray_.clear(); }

    // Empties the list.
    void resetComponent() override;
    const char* componentKey() const override { return kToppingComponentKey; }
    // The copy shares the records.
    NSObject* copyWithZone() const override;
    void encodeWithCoder(NSCoder* coder) const override;

protected:
    ~Toppings() override = default;

private:
    std::vector<FoodRecord> toppingsArray_;
};
