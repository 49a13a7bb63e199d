// The Quick Ask bar's decisions, free of the page so they can be tested on their own.

export const MAX_CHARS = 4000;

const LINE_HEIGHT = 24;
const ONE_LINE_HEIGHT = 64;
const MAX_LINES = 4;

function isHighSurrogate(unit) {
  return unit >= 0xd800 && unit <= 0xdbff;
}

function isLowSurrogate(unit) {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

// Counted in UTF-16 units, like the field's own length. A cut through a surrogate pair would leave
// half a character, which the shell's JSON reader refuses, so such a text could never be sent:
// the cut then moves back before the pair.
export function clampText(text) {
  if (text.length <= MAX_CHARS) return text;
  const splitsPair =
    isHighSurrogate(text.charCodeAt(MAX_CHARS - 1)) && isLowSurrogate(text.charCodeAt(MAX_CHARS));
  return text.slice(0, splitsPair ? MAX_CHARS - 1 : MAX_CHARS);
}

// "none", "hide", "newline" or "submit" for a key press in the field.
export function keyAction({ key, shiftKey, text, isComposing = false, keyCode }) {
  // An Enter that confirms an input-method candidate must not send.
  if (isComposing || keyCode === 229) return "none";
  if (key === "Escape") return "hide";
  if (key !== "Enter") return "none";
  if (shiftKey) return "newline";
  return text.trim() === "" ? "none" : "submit";
}

// The window height for a number of visible lines: one to four lines, then the field scrolls.
export function heightFor(lines) {
  const shown = Math.min(Math.max(lines, 1), MAX_LINES);
  return ONE_LINE_HEIGHT + (shown - 1) * LINE_HEIGHT;
}
