// Relay between the page's document and the native handler. Runs in an isolated script world in
// the top frame only; page scripts cannot see it, its token or its message handler. Each
// document gets a random token, which the native side reads from this world when the document
// is committed (again after a restore from the back/forward cache), so every request is tagged
// with the document that sent it and a request from a document that has gone is refused.
(() => {
  'use strict';
  const REQUEST = '__fw:request';
  const RESPONSE = '__fw:response';
  const EVENT = '__fw:event';
  const handler = window.webkit.messageHandlers.fw;
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  const token = Array.from(bytes, (b) => b.toString(16).padStart(2, '0')).join('');

  function answer(id, ok, value) {
    document.dispatchEvent(
      new CustomEvent(RESPONSE, { detail: JSON.stringify({ id, ok, value }) }),
    );
  }

  document.addEventListener(REQUEST, (event) => {
    if (typeof event.detail !== 'string') return;
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (typeof request.cmd !== 'string' || typeof request.args !== 'string') return;
    // One string (bridge_message.h): the native side reads it in one piece and checks the
    // argument text's size before it parses anything. The command is JSON-quoted, so it holds no
    // line feed; the argument text is the rest.
    const message = 'invoke\n' + token + '\n' + JSON.stringify(request.cmd) + '\n' + request.args;
    handler.postMessage(message).then(
      (reply) => {
        // The native side answers {"ok":…,"value":…} as JSON text; the call id goes in front
        // as it is, so the answer is parsed once, by the page.
        if (typeof reply !== 'string' || reply[0] !== '{') {
          answer(request.id, false, 'invalid reply from the native side');
          return;
        }
        document.dispatchEvent(
          new CustomEvent(RESPONSE, {
            detail: '{"id":' + JSON.stringify(request.id) + ',' + reply.slice(1),
          }),
        );
      },
      (error) => answer(request.id, false, String(error && error.message ? error.message : error)),
    );
  });

  // Read by the native side (token) and called by it to hand an event to this document only.
  globalThis.__fwRelay = Object.freeze({
    token,
    deliver(forToken, messageJson) {
      if (forToken !== token) return;
      document.dispatchEvent(new CustomEvent(EVENT, { detail: messageJson }));
    },
  });
})();
