// Relay between the page's document and the native handler. Runs in an isolated script world in
// the top frame only; page scripts cannot see it or its message handler. Each document gets a
// random token, announced to the native side first thing, so every request is tagged with the
// document that sent it and a request from a document that has gone can be refused.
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

  handler.postMessage(JSON.stringify({ kind: 'hello', token })).catch(() => {});

  document.addEventListener(REQUEST, (event) => {
    if (typeof event.detail !== 'string') return;
    let request;
    try {
      request = JSON.parse(event.detail);
    } catch {
      return;
    }
    if (typeof request.cmd !== 'string' || typeof request.args !== 'string') return;
    const message = { kind: 'invoke', token, cmd: request.cmd, args: request.args };
    handler.postMessage(JSON.stringify(message)).then(
      (reply) => {
        let settled;
        try {
          settled = JSON.parse(reply);
        } catch {
          answer(request.id, false, 'invalid reply from the native side');
          return;
        }
        answer(request.id, settled.ok === true, settled.value);
      },
      (error) => answer(request.id, false, String(error && error.message ? error.message : error)),
    );
  });

  // Called by the native side to hand an event to this document only.
  globalThis.__fwRelay = Object.freeze({
    deliver(forToken, messageJson) {
      if (forToken !== token) return;
      document.dispatchEvent(new CustomEvent(EVENT, { detail: messageJson }));
    },
  });
})();
