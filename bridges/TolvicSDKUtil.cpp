#include "bridges/TolvicSDKUtil.h"

#include "engine/runtime/Application.h"
#include "engine/runtime/Log.h"
#include "framework/core/VTools.h"
#include "game/data/MConfig.h"

namespace {

TolvicSDKUtil::LinkOpener& Opener() {
    static TolvicSDKUtil::LinkOpener opener;
    return opener;
}

}  // namespace

std::string TolvicSDKUtil::SupportMailLink(const std::string& body) {
    const MConfig* config = MConfig::Get();
    if (!config || config->support_mail.empty()) return {};
    const std::string subject = config->product_name + "(" + engine::Application::version() + " " +
                                engine::Application::deviceModel() + ")";
    return framework::VTools::GetEmailUri(config->support_mail, subject, body);
}

bool TolvicSDKUtil::SendEmailToUS(const std::string& body) {
    const std::string link = SupportMailLink(body);
    if (link.empty()) {
        engine::Log::Warning("SendEmailToUS: no support address is configured");
        return false;
    }
    return Opener() ? Opener()(link) : engine::Application::OpenURL(link);
}

void TolvicSDKUtil::SetLinkOpener(LinkOpener opener) { Opener() = std::move(opener); }
