// A desktop session manager for the tests, speaking XSMP through libSM as the desktop's own do
// (xsm, the desktops' session managers): the program under test, started with SESSION_MANAGER
// pointing here, registers as a client through Qt's session management. On the line "end" on its
// standard input it ends the session as a log-out or a shut-down does: "save yourself" to every
// client (shutdown, both kinds of saving, interaction allowed), then "die" to each one that said it
// has saved. What happens is written on standard output, a line each:
//   SESSION_MANAGER=<address>   once listening (the value for the clients' environment)
//   registered                  a client registered
//   saved <1|0>                 a client said it saved (and whether it succeeded)
//   die                         "die" sent to that client
//   closed                      a client closed its connection
//   cancelled                   a client cancelled the shut-down
// It ends when its standard input closes.

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct Client {
    SmsConn session = nullptr;
    IceConn ice = nullptr;
};

std::vector<Client> g_clients;
std::vector<IceConn> g_connections;  // accepted, the setup maybe still going on

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

Bool AcceptEveryHost(char* /*hostName*/) { return True; }

Status OnRegister(SmsConn session, SmPointer /*data*/, char* previousId) {
    char* id = SmsGenerateClientID(session);
    const Status status = SmsRegisterClientReply(session, id);
    std::free(id);
    std::free(previousId);
    Say("registered");
    return status;
}

void OnInteractRequest(SmsConn session, SmPointer /*data*/, int /*dialogType*/) { SmsInteract(session); }

void OnInteractDone(SmsConn session, SmPointer /*data*/, Bool cancelShutdown) {
    if (cancelShutdown) {
        Say("cancelled");
        SmsShutdownCancelled(session);
    }
}

void OnSaveRequest(SmsConn /*session*/, SmPointer, int, Bool, int, Bool, Bool) {}

void OnPhase2Request(SmsConn session, SmPointer /*data*/) { SmsSaveYourselfPhase2(session); }

void OnSaved(SmsConn session, SmPointer /*data*/, Bool success) {
    Say(success ? "saved 1" : "saved 0");
    SmsDie(session);
    Say("die");
}

void OnClose(SmsConn session, SmPointer /*data*/, int count, char** reasons) {
    SmFreeReasons(count, reasons);
    std::erase_if(g_clients, [session](const Client& client) { return client.session == session; });
    IceConn ice = SmsGetIceConnection(session);
    std::erase(g_connections, ice);
    SmsCleanUp(session);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    Say("closed");
}

// A connection broken without a close: its client goes with it.
void DropConnection(IceConn ice) {
    for (const Client& client : g_clients) {
        if (client.ice == ice)
            SmsCleanUp(client.session);
    }
    std::erase_if(g_clients, [ice](const Client& client) { return client.ice == ice; });
    std::erase(g_connections, ice);
    IceSetShutdownNegotiation(ice, False);
    IceCloseConnection(ice);
    Say("closed");
}

void OnSetProperties(SmsConn /*session*/, SmPointer /*data*/, int count, SmProp** properties) {
    for (int i = 0; i < count; ++i)
        SmFreeProperty(properties[i]);
    std::free(properties);
}

void OnDeleteProperties(SmsConn /*session*/, SmPointer /*data*/, int count, char** names) {
    for (int i = 0; i < count; ++i)
        std::free(names[i]);
    std::free(names);
}

void OnGetProperties(SmsConn session, SmPointer /*data*/) { SmsReturnProperties(session, 0, nullptr); }

Status OnNewClient(SmsConn session, SmPointer /*data*/, unsigned long* mask, SmsCallbacks* callbacks, char** /*failure*/) {
    std::memset(callbacks, 0, sizeof *callbacks);
    callbacks->register_client.callback = OnRegister;
    callbacks->interact_request.callback = OnInteractRequest;
    callbacks->interact_done.callback = OnInteractDone;
    callbacks->save_yourself_request.callback = OnSaveRequest;
    callbacks->save_yourself_phase2_request.callback = OnPhase2Request;
    callbacks->save_yourself_done.callback = OnSaved;
    callbacks->close_connection.callback = OnClose;
    callbacks->set_properties.callback = OnSetProperties;
    callbacks->delete_properties.callback = OnDeleteProperties;
    callbacks->get_properties.callback = OnGetProperties;
    *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask |
            SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask |
            SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask |
            SmsGetPropertiesProcMask;
    g_clients.push_back({session, SmsGetIceConnection(session)});
    return True;
}

void EndSession() {
    for (const Client& client : g_clients)
        SmsSaveYourself(client.session, SmSaveBoth, True, SmInteractStyleAny, False);
}

// The local transport only: the clients are on this machine.
std::string LocalAddresses(int count, IceListenObj* listeners) {
    std::string addresses;
    for (int i = 0; i < count; ++i) {
        char* id = IceGetListenConnectionString(listeners[i]);
        if (std::strncmp(id, "local/", 6) == 0)
            addresses += (addresses.empty() ? "" : ",") + std::string(id);
        std::free(id);
    }
    return addresses;
}

}  // namespace

int main() {
    char error[256] = "";
    if (!SmsInitialize("QuentoBackupTests", "1.0", OnNewClient, nullptr, AcceptEveryHost, sizeof error, error)) {
        std::fprintf(stderr, "SmsInitialize: %s\n", error);
        return 1;
    }
    int count = 0;
    IceListenObj* listeners = nullptr;
    if (!IceListenForConnections(&count, &listeners, sizeof error, error)) {
        std::fprintf(stderr, "IceListenForConnections: %s\n", error);
        return 1;
    }
    for (int i = 0; i < count; ++i)
        IceSetHostBasedAuthProc(listeners[i], AcceptEveryHost);
    const std::string addresses = LocalAddresses(count, listeners);
    if (addresses.empty()) {
        std::fprintf(stderr, "no local transport to listen on\n");
        return 1;
    }
    Say(("SESSION_MANAGER=" + addresses).c_str());

    std::string input;
    for (;;) {
        std::vector<pollfd> watched{{STDIN_FILENO, POLLIN, 0}};
        for (int i = 0; i < count; ++i)
            watched.push_back({IceGetListenConnectionNumber(listeners[i]), POLLIN, 0});
        for (IceConn connection : g_connections)
            watched.push_back({IceConnectionNumber(connection), POLLIN, 0});
        if (poll(watched.data(), watched.size(), -1) < 0)
            continue;
        if (watched[0].revents) {
            char buffer[256];
            const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0)
                break;
            input.append(buffer, static_cast<size_t>(n));
            for (size_t end; (end = input.find('\n')) != std::string::npos; input.erase(0, end + 1)) {
                if (input.compare(0, end, "end") == 0)
                    EndSession();
            }
        }
        for (int i = 0; i < count; ++i) {
            if (!watched[1 + static_cast<size_t>(i)].revents)
                continue;
            IceAcceptStatus status;
            if (IceConn connection = IceAcceptConnection(listeners[i], &status))
                g_connections.push_back(connection);
        }
        const std::vector<IceConn> open = g_connections;
        for (size_t i = 0; i < open.size(); ++i) {
            if (!watched[1 + static_cast<size_t>(count) + i].revents)
                continue;
            Bool replyReady = False;
            if (IceProcessMessages(open[i], nullptr, &replyReady) != IceProcessMessagesSuccess &&
                std::find(g_connections.begin(), g_connections.end(), open[i]) != g_connections.end())
                DropConnection(open[i]);
        }
    }
    IceFreeListenObjs(count, listeners);
    return 0;
}
