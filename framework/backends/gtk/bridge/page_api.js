// Page side of the command bridge, injected into the top frame's own world at document start.
// It talks to the relay (an isolated world the page cannot see) only through CustomEvents on this
// document: a cross-origin frame cannot reach this document, so it cannot borrow its rights.
(() => {
  'use strict';
  if (Object.prototype.hasOwnProperty.call(window, '__FW_INTERNALS__')) return;

  const REQUEST = '__fw:request';
  const RESPONSE = '__fw:response';
  const EVENT = '__fw:event';
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const dispatch = EventTarget.prototype.dispatchEvent;
  const Custom = CustomEvent;

  const pending = new Map();
  const callbacks = new Map();
  let nextCall = 1;
  let nextCallback = 1;

  document.addEventListener(RESPONSE, (event) => {
    if (typeof event.detail !== 'string') return;
    let reply;
    try {
      reply = parse(event.detail);
    } catch {
      return;
    }
    const call = pending.get(reply.id);
    if (!call) return;
    pending.delete(reply.id);
    if (reply.ok) call.resolve(reply.value);
    else call.reject(reply.value);
  });

  document.addEventListener(EVENT, (event) => {
    if (typeof event.detail !== 'string') return;
    let message;
    try {
      message = parse(event.detail);
    } catch {
      return;
    }
    const handler = callbacks.get(message.handler);
    if (handler) handler({ event: message.event, id: message.id, payload: message.payload });
  });

  function invoke(cmd, args) {
    return new Promise((resolve, reject) => {
      let argsJson;
      try {
        // Serialised here: a value the structured clone cannot carry would leave the call hanging.
        argsJson = stringify(args === undefined ? {} : args);
      } catch (error) {
        reject(String(error && error.message ? error.message : error));
        return;
      }
      const id = nextCall++;
      pending.set(id, { resolve, reject });
      dispatch.call(
        document,
        new Custom(REQUEST, { detail: stringify({ id, cmd: String(cmd), args: argsJson }) }),
      );
    });
  }

  function transformCallback(callback, once = false) {
    const id = nextCallback++;
    callbacks.set(id, (message) => {
      if (once) callbacks.delete(id);
      if (typeof callback === 'function') callback(message);
    });
    return id;
  }

  function unregisterCallback(id) {
    callbacks.delete(id);
  }

  async function listen(event, handler) {
    const callbackId = transformCallback(handler);
    let eventId;
    try {
      eventId = await invoke('plugin:event|listen', { event, handler: callbackId });
    } catch (error) {
      unregisterCallback(callbackId);
      throw error;
    }
    return async () => {
      unregisterCallback(callbackId);
      await invoke('plugin:event|unlisten', { event, eventId });
    };
  }

  Object.defineProperty(window, '__FW_INTERNALS__', {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback, listen }),
    configurable: false,
    enumerable: false,
    writable: false,
  });
})();
