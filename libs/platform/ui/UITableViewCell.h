#pragma once
// A row of a table view: a content view holding the text label, an optional
// accessory view at the right (a switch, say), and the row's background drawn
// for the table's style. A tap on the cell (not on its accessory control)
// selects its row in the table.
#include <string>

#include "ui/UIView.h"

class UILabel;
class UITableView;

enum UITableViewCellStyle : int {
    UITableViewCellStyleDefault = 0,
    UITableViewCellStyleValue1 = 1,
    UITableViewCellStyleValue2 = 2,
    UITableViewCellStyleSubtitle = 3,
};

enum UITableViewCellSelectionStyle : int {
    UITableViewCellSelectionStyleNone = 0,
    UITableViewCellSelectionStyleBlue = 1,
    UITableViewCellSelectionStyleGray = 2,
};

enum UITableViewCellAccessoryType : int {
    UITableViewCellAccessoryNone = 0,
    UITableViewCellAccessoryDisclosureIndicator = 1,
    UITableViewCellAccessoryDetailDisclosureButton = 2,
    UITableViewCellAccessoryCheckmark = 3,
};

class UITableViewCell : public UIView {
public:
    static constexpr float kMargin = 10.0f;

    UITableViewCell(UITableViewCellStyle style, const std::string& reuseIdentifier);
    // Autoreleased.
    static UITableViewCell* cellWithStyle(UITableViewCellStyle style, const std::string& reuseIdentifier);

    UITableViewCellStyle style() const { return style_; }
    const std::string& reuseIdentifier() const { return reuseIdentifier_; }
    // Subviews made with the cell: add custom content to contentView.
    UIView* contentView() const { return contentView_; }
    UILabel* textLabel() const { return textLabel_; }
    // nullptr for the default style.
    UILabel* detailTextLabel() const { return detailTextLabel_; }

    // Retained; shown at the right end. nullptr removes it.
    UIView* accessoryView() const { return accessoryView_; }
    void setAccessoryView(UIView* view);
    UITableViewCellAccessoryType accessoryType() const { return accessoryType_; }
    void setAccessoryType(UITableViewCellAccessoryType type);
    UITableViewCellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(UITableViewCellSelectionStyle style) { selectionStyle_ = style; }

    bool isSelected() const { return selected_; }
    void setSelected(bool on, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool on, bool animated = false);

    // Called when the table takes the cell from its reuse queue.
    virtual void prepareForReuse();

    // The table this cell is in, or nullptr.
    UITableView* tableView() const;
    // Set by the table: how to draw the row's background (style 0 plain,
    // 1 grouped; first and last row of its section).
    void setBackgroundPlacement(int tableStyle, bool first, bool last);

    void setFrame(const CGRect& frame) override;
    void layoutSubviews() override;
    void drawRect(const CGRect& rect) override;
    // The cell takes the touches of its content; controls inside keep theirs.
    UIView* hitTest(CGPoint point, UIEvent* event = nullptr) override;
    void touchesBegan(const UITouchSet& touches, UIEvent* event) override;
    void touchesEnded(const UITouchSet& touches, UIEvent* event) override;
    void touchesCancelled(const UITouchSet& touches, UIEvent* event) override;

protected:
    ~UITableViewCell() override;

private:
    void updateLabels();

    UITableViewCellStyle style_;
    std::string reuseIdentifier_;
    UIView* contentView_ = nullptr;      // retained
    UILabel* textLabel_ = nullptr;       // retained
    UILabel* detailTextLabel_ = nullptr;  // retained
    UIView* accessoryView_ = nullptr;    // retained
    UITableViewCellAccessoryType accessoryType_ = UITableViewCellAccessoryNone;
    UITableViewCellSelectionStyle selectionStyle_ = UITableViewCellSelectionStyleBlue;
    bool selected_ = false;
    bool highlighted_ = false;
    int tableStyle_ = 0;
    bool first_ = true, last_ = true;
    UITouch* trackedTouch_ = nullptr;  // identity only
};
