import { clampText, heightFor, keyAction } from "./quick-ask-logic.js";

const LINE_HEIGHT = 24;
const MAX_FIELD_HEIGHT = 96;

const form = document.getElementById("bar");
const field = document.getElementById("prompt");
const send = document.getElementById("send");

function invoke(command, args) {
  return window.__FW_INTERNALS__.invoke(command, args);
}

function ignoreFailure() {}

function isBlank(text) {
  return text.trim() === "";
}

function fit() {
  field.style.height = "auto";
  const contentHeight = field.scrollHeight;
  const lines = Math.max(1, Math.round(contentHeight / LINE_HEIGHT));
  field.style.height = `${Math.min(contentHeight, MAX_FIELD_HEIGHT)}px`;
  invoke("quick_ask_resize", { height: heightFor(lines) }).catch(ignoreFailure);
}

function update() {
  const clamped = clampText(field.value);
  if (clamped !== field.value) field.value = clamped;
  send.disabled = isBlank(field.value);
  fit();
}

async function submit() {
  const text = field.value;
  if (isBlank(text)) return;
  try {
    await invoke("quick_ask_submit", { text });
  } catch {
    // Refused: the text stays for the user to change; the shell's message is not shown here.
    return;
  }
  // Whatever was typed while the answer was on its way is kept.
  if (field.value === text) field.value = "";
  update();
}

field.addEventListener("input", update);

field.addEventListener("keydown", (event) => {
  const action = keyAction({
    key: event.key,
    shiftKey: event.shiftKey,
    text: field.value,
    isComposing: event.isComposing,
    keyCode: event.keyCode,
  });
  if (action === "submit") {
    event.preventDefault();
    submit();
  } else if (action === "hide") {
    event.preventDefault();
    invoke("quick_ask_hide", {}).catch(ignoreFailure);
  }
});

form.addEventListener("submit", (event) => {
  event.preventDefault();
  submit();
});

// The shell shows and focuses the window; a text left from last time is selected for replacing.
function takeFocus() {
  field.focus();
  field.select();
}

window.addEventListener("focus", takeFocus);

update();

// The bar's page loads when it is first shown, so the focus may have arrived before this ran.
if (document.hasFocus()) takeFocus();
