// The bridge the Zanto desktop shell injects into the top frame of its pages.

export type ShellEventName =
  | "zanto:command"
  | "zanto:auth-tokens"
  | "zanto:auth-error"
  | "zanto:update-ready";

export interface ShellEventPayloads {
  "zanto:command": { command: string };
  "zanto:auth-tokens": { idToken: string; accessToken: string; refreshToken: string };
  "zanto:auth-error": string;
  "zanto:update-ready": { version: string };
}

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export interface ShellBridge {
  /** Calls a shell command. Rejects with a user-facing message string. */
  invoke<T = unknown>(command: string, args?: Record<string, unknown>): Promise<T>;
  /** Listens to a shell event; resolves with a function that stops listening. */
  listen<K extends ShellEventName>(
    event: K,
    handler: (event: ShellEvent<ShellEventPayloads[K]>) => void
  ): Promise<() => Promise<void>>;
  listen<T = unknown>(event: string, handler: (event: ShellEvent<T>) => void): Promise<() => Promise<void>>;
}

declare global {
  interface Window {
    /** Present only when the page runs inside the desktop shell. */
    __FW_INTERNALS__?: ShellBridge;
  }
}
