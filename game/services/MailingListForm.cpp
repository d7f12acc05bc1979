#include "services/MailingListForm.h"

#include "device/UIScreen.h"
#include "services/MailingListManager.h"
#include "ui/UIButton.h"
#include "ui/UIColor.h"
#include "ui/UILabel.h"

void MailingListForm::loadView() {
    CGRect screen = UIScreen::mainScreen().bounds();
    auto* view = new UIView(screen);
    view->setBackgroundColor(UIColor::colorWithWhite(0, 0.5f));

    float w = screen.size.width * 0.8f, h = 160;
    auto* panel = new UIView(CGRectMake((screen.size.width - w) / 2, (screen.size.height - h) / 2, w, h));
    panel->setBackgroundColor(UIColor::whiteColor());
    view->addSubview(panel);

    auto* label = new UILabel(CGRectMake(10, 20, w - 20, 60));
    label->setText("Join our mailing list");
    label->setTextAlignment(UITextAlignmentCenter);
    panel->addSubview(label);

    UIButton* close = UIButton::buttonWithType(UIButtonTypeRoundedRect);
    close->setFrame(CGRectMake(w / 2 - 50, h - 55, 100, 40));
    close->setTitle("Close", UIControlStateNormal);
    close->addTarget(this, control_selector(MailingListForm::closeTapped), UIControlEventTouchUpInside);
    panel->addSubview(close);

    label->release();
    panel->release();
    setView(view);
    view->release();
}

void MailingListForm::submit() {
    retain();
    if (isViewLoaded()) view()->removeFromSuperview();
    if (manager_) manager_->formDidSubmit();
    release();
}

void MailingListForm::cancel() {
    retain();
    if (isViewLoaded()) view()->removeFromSuperview();
    if (manager_) manager_->formDidCancel();
    release();
}
