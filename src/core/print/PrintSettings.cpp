#include "PrintSettings.h"

#include "app/SettingsStore.h"

namespace {
const QString kSection = QStringLiteral("Printer");
}

CPrintSettings CPrintSettings::load() {
    CPrintSettings s;
    s.headerFont = SettingText(kSection, "HeaderFont");
    s.footerFont = SettingText(kSection, "FooterFont");
    s.bodyFont = SettingText(kSection, "BodyFont");
    s.headerSize = SettingInt(kSection, "HeaderSize");
    s.footerSize = SettingInt(kSection, "FooterSize");
    s.bodySize = SettingInt(kSection, "BodySize");
    s.left = SettingInt(kSection, "Left");
    s.top = SettingInt(kSection, "Top");
    s.right = SettingInt(kSection, "Right");
    s.bottom = SettingInt(kSection, "Bottom");
    s.xPadding = SettingInt(kSection, "XPadding");
    s.yPadding = SettingInt(kSection, "YPadding");
    s.xSpacing = SettingInt(kSection, "XSpacing");
    s.ySpacing = SettingInt(kSection, "YSpacing");
    s.lineWidth = SettingInt(kSection, "LineWidth");
    return s;
}

void CPrintSettings::save() const {
    WriteProfileString(kSection, "HeaderFont", headerFont);
    WriteProfileString(kSection, "FooterFont", footerFont);
    WriteProfileString(kSection, "BodyFont", bodyFont);
    WriteProfileInt(kSection, "HeaderSize", headerSize);
    WriteProfileInt(kSection, "FooterSize", footerSize);
    WriteProfileInt(kSection, "BodySize", bodySize);
    WriteProfileInt(kSection, "Left", left);
    WriteProfileInt(kSection, "Top", top);
    WriteProfileInt(kSection, "Right", right);
    WriteProfileInt(kSection, "Bottom", bottom);
    WriteProfileInt(kSection, "XPadding", xPadding);
    WriteProfileInt(kSection, "YPadding", yPadding);
    WriteProfileInt(kSection, "XSpacing", xSpacing);
    WriteProfileInt(kSection, "YSpacing", ySpacing);
    WriteProfileInt(kSection, "LineWidth", lineWidth);
}
