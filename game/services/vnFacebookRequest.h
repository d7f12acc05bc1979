#pragma once
// Parameters of a Facebook request: a string-keyed dictionary that the
// client takes as it is. The post and the photo upload mirror their
// properties into it; a property set to nothing or "" removes its key.
#include <string>
#include <vector>

#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class UIImage;

class vnFacebookRequest : public NSObject {
public:
    vnFacebookRequest() = default;
    bool init() { return true; }

    size_t count() const { return parameters_.size(); }
    // A null value when absent.
    const PlistValue& objectForKey(const std::string& key) const;
    std::vector<std::string> allKeys() const;
    void removeObjectForKey(const std::string& key) { parameters_.erase(key); }
    void setObjectForKey(PlistValue value, const std::string& key) { parameters_[key] = std::move(value); }
    const PlistValue::Dict& parameters() const { return parameters_; }

protected:
    // The string under the key, or no key for "".
    void setText(const std::string& key, const std::string& value);

private:
    PlistValue::Dict parameters_;
};

class vnFacebookRequestPost : public vnFacebookRequest {
public:
    static vnFacebookRequestPost* request();

    const std::string& name() const { return name_; }
    void setName(const std::string& value);
    // The post's description text (it stands for the object in log lines too).
    std::string description() const override { return description_; }
    void setDescription(const std::string& value);
    const std::string& pictureUrl() const { return pictureUrl_; }
    void setPictureUrl(const std::string& value);
    const std::string& link() const { return link_; }
    void setLink(const std::string& value);
    const std::string& message() const { return message_; }
    void setMessage(const std::string& value);

private:
    std::string name_, description_, pictureUrl_, link_, message_;
};

class vnFacebookRequestUploadPhoto : public vnFacebookRequest {
public:
    static vnFacebookRequestUploadPhoto* request();

    UIImage* photo() const { return photo_; }
    // Retained; its PNG bytes go under "picture" (no key for none or a
    // picture that cannot be encoded).
    void setPhoto(UIImage* photo);
    const std::string& caption() const { return caption_; }
    // Under "name".
    void setCaption(const std::string& value);

protected:
    ~vnFacebookRequestUploadPhoto() override;

private:
    UIImage* photo_ = nullptr;
    std::string caption_;
};
