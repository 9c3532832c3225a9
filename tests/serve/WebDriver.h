#pragma once

// A headless Chromium driven through chromedriver's WebDriver protocol (JSON
// over HTTP): open a page, run a script in it, click at a point of an element,
// take a screenshot.

#include <nlohmann/json.hpp>

#include <chrono>
#include <csignal>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>

#include "serve/HttpClient.h"
#include "support/ChildProcess.h"

namespace overseer::testing {

class Browser {
public:
    // Starts chromedriver on the port and a headless Chromium with a window
    // of width x height CSS pixels; throws std::runtime_error when either
    // does not come up.
    Browser(uint16_t port, int width, int height) : client("127.0.0.1", port) {
        driver = spawnChild({"chromedriver", "--port=" + std::to_string(port)});
        for (int i = 0; i < 100; ++i) {
            if (auto r = client.request("GET", "/status"); r && r->status == 200) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        const nlohmann::json caps = {
            // clang-format off
            {"capabilities",
             {{"alwaysMatch",
               {{"goog:chromeOptions",
                 // clang-format on
                 {{"binary", "/usr/bin/chromium"},
                  {"args",
                   {"--headless=new",
                    "--no-sandbox",
                    "--disable-gpu",
                    "--hide-scrollbars",
                    "--force-device-scale-factor=1",
                    "--window-size=" + std::to_string(width) + "," + std::to_string(height)}}}}}}}}};
        const nlohmann::json answer = call("POST", "/session", caps);
        session = answer.at("value").at("sessionId").get<std::string>();
    }
    ~Browser() {
        if (!session.empty()) client.request("DELETE", "/session/" + session);
        if (driver.pid > 0) {
            ::kill(driver.pid, SIGTERM);
            waitChild(driver, 5000);
        }
    }

    void open(const std::string& url) { call("POST", path("/url"), {{"url", url}}); }

    // Runs the script's body (return gives the value) with the arguments.
    nlohmann::json run(const std::string& script, nlohmann::json args = nlohmann::json::array()) {
        return call("POST", path("/execute/sync"), {{"script", script}, {"args", args}}).at("value");
    }

    // A press and release of the left button at (x, y) CSS pixels from the
    // top-left corner of the element that the CSS selector finds.
    void clickAt(const std::string& selector, int x, int y) {
        const nlohmann::json found =
            call("POST", path("/element"), {{"using", "css selector"}, {"value", selector}}).at("value");
        const std::string element = found.begin().value().get<std::string>();
        const nlohmann::json rect = call("GET", path("/element/" + element + "/rect"), nullptr).at("value");
        // Pointer offsets count from the element's centre.
        const int dx = x - static_cast<int>(rect.at("width").get<double>() / 2);
        const int dy = y - static_cast<int>(rect.at("height").get<double>() / 2);
        const nlohmann::json origin = {{found.begin().key(), element}};
        call("POST",
             path("/actions"),
             {{"actions",
               {{{"type", "pointer"},
                 {"id", "mouse"},
                 {"parameters", {{"pointerType", "mouse"}}},
                 {"actions",
                  {{{"type", "pointerMove"}, {"origin", origin}, {"x", dx}, {"y", dy}},
                   {{"type", "pointerDown"}, {"button", 0}},
                   {{"type", "pointerUp"}, {"button", 0}}}}}}}});
    }

    // A Chrome DevTools command through chromedriver.
    nlohmann::json cdp(const std::string& command, const nlohmann::json& params) {
        return call("POST", path("/goog/cdp/execute"), {{"cmd", command}, {"params", params}}).at("value");
    }

    // The page's viewport as a screen of width x height CSS pixels; a phone's
    // (touch, the mobile viewport) when asked.
    void viewport(int width, int height, bool phone) {
        cdp("Emulation.setDeviceMetricsOverride",
            {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", phone}});
        cdp("Emulation.setTouchEmulationEnabled", {{"enabled", phone}, {"maxTouchPoints", 5}});
    }

    // What is behind the page where it draws nothing: transparent, as a
    // stream's browser source has it.
    void transparentBackground() {
        cdp("Emulation.setDefaultBackgroundColorOverride", {{"color", {{"r", 0}, {"g", 0}, {"b", 0}, {"a", 0}}}});
    }

    // The mouse moved to (x, y) CSS pixels of the element, no button.
    void hoverAt(const std::string& selector, int x, int y) {
        const nlohmann::json found =
            call("POST", path("/element"), {{"using", "css selector"}, {"value", selector}}).at("value");
        const std::string element = found.begin().value().get<std::string>();
        const nlohmann::json rect = call("GET", path("/element/" + element + "/rect"), nullptr).at("value");
        const int dx = x - static_cast<int>(rect.at("width").get<double>() / 2);
        const int dy = y - static_cast<int>(rect.at("height").get<double>() / 2);
        const nlohmann::json origin = {{found.begin().key(), element}};
        call("POST",
             path("/actions"),
             {{"actions",
               {{{"type", "pointer"},
                 {"id", "mouse"},
                 {"parameters", {{"pointerType", "mouse"}}},
                 {"actions", {{{"type", "pointerMove"}, {"origin", origin}, {"x", dx}, {"y", dy}}}}}}}});
    }

    // A finger held at (x, y) CSS pixels of the element for the time, then lifted.
    void longPressAt(const std::string& selector, int x, int y, int milliseconds) {
        const nlohmann::json found =
            call("POST", path("/element"), {{"using", "css selector"}, {"value", selector}}).at("value");
        const std::string element = found.begin().value().get<std::string>();
        const nlohmann::json rect = call("GET", path("/element/" + element + "/rect"), nullptr).at("value");
        const int dx = x - static_cast<int>(rect.at("width").get<double>() / 2);
        const int dy = y - static_cast<int>(rect.at("height").get<double>() / 2);
        const nlohmann::json origin = {{found.begin().key(), element}};
        call("POST",
             path("/actions"),
             {{"actions",
               {{{"type", "pointer"},
                 {"id", "finger"},
                 {"parameters", {{"pointerType", "touch"}}},
                 {"actions",
                  {{{"type", "pointerMove"}, {"origin", origin}, {"x", dx}, {"y", dy}},
                   {{"type", "pointerDown"}, {"button", 0}},
                   {{"type", "pause"}, {"duration", milliseconds}},
                   {{"type", "pointerUp"}, {"button", 0}}}}}}}});
        call("DELETE", path("/actions"), nullptr);
    }

    // The viewport as PNG bytes.
    std::string screenshot() {
        return decodeBase64(call("GET", path("/screenshot"), nullptr).at("value").get<std::string>());
    }

    static std::string decodeBase64(const std::string& text) {
        std::string out;
        uint32_t bits = 0;
        int count = 0;
        for (char c : text) {
            int v = -1;
            if (c >= 'A' && c <= 'Z')
                v = c - 'A';
            else if (c >= 'a' && c <= 'z')
                v = c - 'a' + 26;
            else if (c >= '0' && c <= '9')
                v = c - '0' + 52;
            else if (c == '+')
                v = 62;
            else if (c == '/')
                v = 63;
            if (v < 0) continue;
            bits = bits << 6 | static_cast<uint32_t>(v);
            count += 6;
            if (count >= 8) {
                count -= 8;
                out += static_cast<char>((bits >> count) & 0xFF);
            }
        }
        return out;
    }

private:
    std::string path(const std::string& rest) const { return "/session/" + session + rest; }

    nlohmann::json call(const std::string& method, const std::string& where, const nlohmann::json& body) {
        const auto r = method == "POST" ? client.request("POST", where, body.dump(), "application/json")
                                        : client.request(method, where);
        if (!r) throw std::runtime_error("chromedriver did not answer " + method + " " + where);
        nlohmann::json answer = nlohmann::json::parse(r->body, nullptr, false);
        if (r->status != 200 || answer.is_discarded())
            throw std::runtime_error("chromedriver: " + method + " " + where + ": " + r->body.substr(0, 500));
        return answer;
    }

    Child driver;
    HttpClient client;
    std::string session;
};

}  // namespace overseer::testing
