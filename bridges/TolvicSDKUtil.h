#pragma once
#include <functional>
#include <string>

// Helpers over the device's services.
class TolvicSDKUtil {
  public:
    using LinkOpener = std::function<bool(const std::string& url)>;

    // Opens a mail to the support address with the product, version and device in the subject.
    // Nothing opens without a support address; false when no mail program took the link.
    static bool SendEmailToUS(const std::string& body);
    // "mailto:" link of a support mail; empty without a support address.
    static std::string SupportMailLink(const std::string& body);

    // Where links go; the desktop's handler unless a test sets another. Null restores it.
    static void SetLinkOpener(LinkOpener opener);
};
