#pragma once
// The ingredients put into the bowl: ids as decimal text in the order added,
// duplicates allowed.
#include <string>
#include <vector>

#include "model/Food.h"

class Ingredients : public FoodComponent {
public:
    Ingredients() = default;
    bool init() { return true; }
    bool initWithCoder(NSCoder* decoder);

    // Appends the id as its "%d" text.
    void addIngredients(int ingredientId);
    // A copy of the list.
    std::vector<std::string> ingredientsArray() const { return ingredienstArray_; }

    // Empties the list.
    void resetComponent() override;
    const char* componentKey() const override { return kIngredientComponentKey; }
    // Re-adds every id by its integer value, so the copy holds canonical texts.
    NSObject* copyWithZone() const override;
    // Keeps the texts exactly as they are.
    FoodComponent* archivalCopy() const override;
    void encodeWithCoder(NSCoder* coder) const override;

protected:
    ~Ingredients() override = default;

private:
    std::vector<std::string> ingredienstArray_;
};
