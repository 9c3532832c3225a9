#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "serve/LiveFeed.h"
#include "serve/ServeAddress.h"

namespace overseer {

// What the live view allows and how long it waits.
struct LiveServerLimits {
    // At most this many push streams at once; further ones get 503.
    int maxViewers = 16;
    // At most this many connections at once; further ones are answered 503
    // and closed at once.
    int maxConnections = 256;
    // A request's head (its line and headers) arrives whole within this time
    // of the connection opening, and its body too; else the connection is
    // closed.
    std::chrono::milliseconds readTimeout{5000};
    // An answer (or a piece of a viewer's stream) is taken within this time,
    // else the connection is dropped (at most the socket's send buffer waits).
    std::chrono::milliseconds writeTimeout{3000};
    // How long a request waits for the windows (a picture, the state).
    std::chrono::milliseconds windowsTimeout{3000};
    // A viewer with nothing new hears a comment this often.
    std::chrono::milliseconds heartbeat{15000};
};

// The HTTP server of the live view (Boost.Beast on Asio). One event thread
// serves every connection, none of them ever blocking it: reading waits for
// the socket, a request for the windows waits for the feed's notice, each
// with a deadline; a second thread, the feed's publisher, encodes. Nothing of
// it wakes while no request comes in.
//
// Served, and nothing else (nothing from disk):
//   GET /             the page: the main window and the monitor, a status
//                     line, the options, the zoom and the legend
//   GET /monitor      the stream view of the monitor alone
//   GET /map          the stream view of the map alone
//   GET /legend.png   the legend of the map's icons
//   GET /status.json  the short account of the link the page's status shows
//   GET /map.png      the main window's current pixels
//   GET /monitor.png  the monitor's current pixels
//   GET /state.json   the JSON account of the live state
//   GET /events       the push stream of the pictures' changes
//   POST /click?x=X&y=Y  a press at that pixel of the main window
//   POST /point?x=X&y=Y  the pointer at that pixel for a moment, no press
//   GET /atlas        the page, showing the atlas
//   GET /atlas.json   every area the atlas keeps, with its markers and trail
//                     (?m=M&p=P&k=K: that area only)
//   GET /atlas/area.png?m=M&p=P&k=indoor|outdoor  an area's remembered map
//   POST /atlas/marker   a marker added, moved or deleted (a JSON body)
//   POST /atlas/wayout   the route to the current area's entrance
// On an address other than the loopback every request carries ?token=.
//
// Limits: a request's head is at most kMaxHead bytes and kMaxHeaders
// headers (431 beyond), whole within readTimeout; a body only for a POST,
// with a Content-Length (411 otherwise), at most kMaxMarkerBody bytes for a
// marker and kMaxBody for the rest (413 beyond); every POST from the page's
// own origin; one
// request a connection; Range is not served.
class LiveServer {
public:
    static constexpr std::size_t kMaxHead = 8192;
    static constexpr std::size_t kMaxHeaders = 64;
    static constexpr std::size_t kMaxBody = 64;
    static constexpr std::size_t kMaxMarkerBody = 4096;
    static constexpr int kBacklog = 128;

    // The token is asked for only when the address is not the loopback.
    LiveServer(const ServeAddress& address, LiveFeed& feed, LiveServerLimits limits = {});
    ~LiveServer();

    LiveServer(const LiveServer&) = delete;
    LiveServer& operator=(const LiveServer&) = delete;

    // Binds and listens; empty on success, else why it failed.
    std::string open();
    // The page's address (with the token when one is needed), after open.
    std::string url() const;
    const std::string& token() const { return secret; }
    uint16_t port() const { return boundPort; }
    int viewers() const { return viewerCount.load(); }
    int connections() const { return connectionCount.load(); }

    // Starts the threads (after a successful open; else does nothing). stop
    // ends them and returns at once, whatever clients do; it may be called
    // from any thread but the server's own, at any time, more than once.
    void start();
    void stop();

private:
    class Io;
    class Session;
    friend class Session;

    ServeAddress address;
    LiveFeed& feed;
    LiveServerLimits limits;
    std::string secret;  // empty on the loopback
    uint16_t boundPort = 0;
    std::unique_ptr<Io> io;
    std::thread eventThread;
    std::thread publisher;
    std::atomic<int> viewerCount{0};
    std::atomic<int> connectionCount{0};
    std::mutex stopLock;
    bool started = false;
    bool stopped = false;
};

}  // namespace overseer
