/*
 * Keeps each request's parameters in one dictionary. The subclasses' setters store the property
 * and write the same text through setText, so the property and its key agree after each setter
 * call.
 */
#include "services/vnFacebookRequest.h"

#include "image/UIImage.h"

const PlistValue& vnFacebookRequest::objectForKey(const std::string& key) const {
    auto it = parameters_.find(key);
    // Absent keys return a reference to the shared null value, not a new entry.
    return it == parameters_.end() ? PlistValue::nullValue() : it->second;
}

std::vector<std::string> vnFacebookRequest::allKeys() const {
    std::vector<std::string> keys;
    for (const auto& [key, value] : parameters_) keys.push_back(key);
    return keys;
}

void vnFacebookRequest::setText(const std::string& key, const std::string& value) {
    // For example, setName("") removes "name", while setName("Hi") stores "Hi" under it.
    if (value.empty())
        removeObjectForKey(key);
    else
        setObjectForKey(value, key);
}

vnFacebookRequestPost* vnFacebookRequestPost::request() {
    auto* r = new vnFacebookRequestPost();
    r->init();
    return ns_autorelease(r);
}

void vnFacebookRequestPost::setName(const std::string& value) {
    name_ = value;
    setText("name", value);
}

void vnFacebookRequestPost::setDescription(const std::string& value) {
    description_ = value;
    setText("description", value);
}

void vnFacebookRequestPost::setPictureUrl(const std::string& value) {
    pictureUrl_ = value;
    setText("picture", value);
}

void vnFacebookRequestPost::setLink(const std::string& value) {
    link_ = value;
    setText("link", value);
}

void vnFacebookRequestPost::setMessage(const std::string& value) {
    message_ = value;
    setText("message", value);
}

vnFacebookRequestUploadPhoto* vnFacebookRequestUploadPhoto::request() {
    auto* r = new vnFacebookRequestUploadPhoto();
    r->init();
    return ns_autorelease(r);
}

vnFacebookRequestUploadPhoto::~vnFacebookRequestUploadPhoto() { CC_SAFE_RELEASE_NULL(photo_); }

void vnFacebookRequestUploadPhoto::setPhoto(UIImage* photo) {
    // The new photo is retained before the old one is released, so setting the same image again
    // does not free it.
    if (photo) photo->retain();
    CC_SAFE_RELEASE_NULL(photo_);
    photo_ = photo;
    std::optional<std::vector<uint8_t>> png = photo ? UIImagePNGRepresentation(photo) : std::nullopt;
    // A null photo, or one whose PNG encoding is missing or empty, removes "picture".
    if (png && !png->empty())
        setObjectForKey(PlistValue::data(std::move(*png)), "picture");
    else
        removeObjectForKey("picture");
}

void vnFacebookRequestUploadPhoto::setCaption(const std::string& value) {
    caption_ = value;
    setText("name", value);
}
