#pragma once

// Injected at document start in the page's top frame: a click on a link that
// wants a new window (target "_blank", or Ctrl/Shift held) to an http(s),
// mailto or tel address opens in the system's default application instead.
// Clicks the page has already handled are left alone.
namespace velmar_desktop_lib::platform {

inline constexpr const char* kLinkInterceptionScript = R"js((() => {
  const external = new Set(['http:', 'https:', 'mailto:', 'tel:']);
  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const start = event.target instanceof Element ? event.target : null;
    const link = start ? start.closest('a, area') : null;
    if (!(link instanceof HTMLAnchorElement || link instanceof HTMLAreaElement)) return;
    if (!link.getAttribute('href')) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let protocol;
    try { protocol = new URL(link.href).protocol; } catch { return; }
    if (!external.has(protocol)) return;
    event.preventDefault();
    window.webkit.messageHandlers.velmar
      .postMessage(JSON.stringify({ cmd: 'plugin:opener|open_url', args: { url: link.href } }))
      .catch(() => {});
  });
})();)js";

}  // namespace velmar_desktop_lib::platform
