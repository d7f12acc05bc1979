#pragma once
// Which device the game runs on: the hardware model identifier and the row of
// the bundle's device table "Devices" for it. Features are sized by the
// row's memory figure (above 256 counts as high memory; an unlisted model
// reads 0 and so takes the low-memory side).
#include <mutex>
#include <string>

#include "foundation/CGGeometry.h"
#include "foundation/NSObject.h"
#include "foundation/PlistValue.h"

class DeviceInfo : public NSObject {
public:
    // Autoreleased.
    static DeviceInfo* deviceWithKey(const std::string& key);

    DeviceInfo() = default;
    // Reads the device table's row for `key`, then the screen.
    bool initWithDeviceKey(const std::string& key);
    // The same with a row given directly (tests, tools); a null row reads as missing.
    bool initWithDeviceKey(const std::string& key, const PlistValue& entry);

    void retrieveDataFromPlist();
    void evaluateScreenSize();

    // Resolution 3 or 4 / 1 or 2 / a screen of scale 2.
    bool isIpad() const;
    bool isIphone() const;
    bool isRetina() const;

    int type() const { return type_; }
    int memory() const { return memory_; }
    int resolution() const { return resolution_; }
    CGSize screenSize() const { return screenSize_; }
    // Empty when the table has no such row or value.
    const std::string& version() const { return version_; }
    const std::string& name() const { return name_; }
    const std::string& machineName() const { return machineName_; }

    std::string description() const override;

protected:
    ~DeviceInfo() override = default;

private:
    void readEntry(const PlistValue& entry);

    int type_ = 0;
    int memory_ = 0;
    int resolution_ = 0;
    CGSize screenSize_{0, 0};
    std::string version_;
    std::string name_;
    std::string machineName_;
};

class DeviceRecognizer : public NSObject {
public:
    // Created on first use and kept for the life of the process.
    static DeviceRecognizer* sharedInstance();
    // Drops the shared recognizer and its record, so the next call reads the
    // device again (tests switch device profiles).
    static void purgeSharedInstance();

    // The hardware model identifier ("iPhone3,1").
    std::string platform() const;
    // Its name for logs ("iPhone 4"); an unknown identifier answers itself.
    std::string platformString() const;
    static std::string platformStringForModel(const std::string& model);

    // Made on the first call from platform(); the same record afterwards.
    DeviceInfo* currentDevice();
    // Replaces the record (tests, tools); retained.
    void setCurrentDevice(DeviceInfo* device);

protected:
    ~DeviceRecognizer() override;

private:
    DeviceRecognizer() = default;

    std::mutex mutex_;
    DeviceInfo* currentDevice_ = nullptr;
};
