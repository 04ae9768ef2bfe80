#include "core/Settings.h"
#include "core/VqDesignTaskApp.h"
#include "platform/com/MessageClient.h"

// Passes a notice that was just written to the message table on to the message server, when
// the settings name a server and ask for it. Nothing is shown: without a server the notice
// stays in the message table, where the recipient finds it anyway.
void CVqDesignTaskApp::NotifyMessageServer(CString text1, CString text2) {
    CString serverName = ReadSetting("消息配置", "服务器名称", "");
    int autoConnect = ReadSettingInt("消息配置", "自动连接消息服务器", "0");
    vq::CMessageClient client;
    if (serverName.IsEmpty() || autoConnect == 0)
        return;
    // A name the client cannot use (a port that does not fit) is said, not passed over.
    if (!vq::MessageServerNameFits(serverName)) {
        SaySettingRefused("消息配置", "服务器名称", serverName,
                          "不是一个服务器的名称(主机名，或主机名:端口，端口是 1 到 65535 之间的整数)", "");
        return;
    }
    client.SetServerName(serverName);
    LoadLoginUser();
    client.Logon(m_strLoginUser);
    client.Send(text1, text2);
    client.Logoff();
}
