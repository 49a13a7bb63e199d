// The Quick Ask page (shell/quick-ask.html, quick-ask.js, quick-ask-logic.js, quick-ask.css) in
// headless Chromium, typed into as a user would. The program's invoke function is replaced by a
// stand-in that records every call; resize and hide calls are answered at once, submit calls wait
// for the test to answer them.
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { beforeEach, describe, test } from 'node:test';

import { pageSession, styleOf, until } from '../support/browser.mjs';

const WIDTH = 640;

// Runs in the page before its own scripts.
function installInvokeStandIn() {
  const calls = [];
  const pending = [];
  window.__quickAskTest = {
    calls,
    // How calls of each command are answered when they are made: "resolve", "reject" or "hold".
    answers: { quick_ask_resize: 'resolve', quick_ask_hide: 'resolve', quick_ask_submit: 'hold' },
    settleSubmit(ok, value) {
      const call = pending.shift();
      if (ok) call.resolve(value);
      else call.reject(value);
    },
  };
  window.__FW_INTERNALS__ = {
    invoke(cmd, args) {
      calls.push({ cmd, args });
      const answer = window.__quickAskTest.answers[cmd] ?? 'reject';
      if (answer === 'resolve') return Promise.resolve(null);
      if (answer === 'reject') return Promise.reject(`refused ${cmd}`);
      return new Promise((resolve, reject) => pending.push({ resolve, reject }));
    },
  };
}

const session = pageSession({
  contextOptions: { viewport: { width: WIDTH, height: 64 } },
  prepare: (page) => page.addInitScript(installInvokeStandIn),
});
let servers;
let context;
let page;
beforeEach(() => ({ servers, context, page } = session));

async function calls(cmd) {
  const all = await page.evaluate(() => window.__quickAskTest.calls);
  return all.filter((call) => call.cmd === cmd);
}

async function lastResize() {
  const resizes = await calls('quick_ask_resize');
  return resizes.at(-1)?.args;
}

async function fieldValue() {
  return page.inputValue('#prompt');
}

async function sendDisabled() {
  return page.isDisabled('#send');
}

async function settleSubmit(ok, value) {
  await page.evaluate(([o, v]) => window.__quickAskTest.settleSubmit(o, v), [ok, value]);
}

// `answers` changes how the stand-in answers calls from the start.
async function openBar(answers = {}) {
  await page.addInitScript((a) => Object.assign(window.__quickAskTest.answers, a), answers);
  await page.goto(`${servers.shellOrigin}/quick-ask.html`);
  await until(async () => (await calls('quick_ask_resize')).length > 0, 'the first resize');
}

// As the shell does on the shortcut: the window comes forward and gets the focus.
async function windowGainsFocus() {
  await page.evaluate(() => window.dispatchEvent(new FocusEvent('focus')));
}

async function selection() {
  return page.locator('#prompt').evaluate((field) => ({
    focused: document.activeElement === field,
    start: field.selectionStart,
    end: field.selectionEnd,
  }));
}

describe('quick ask page', () => {
  test('at load: one bar 64 pixels high, the send button disabled, nothing else called', async () => {
    await openBar();
    assert.equal(await page.title(), 'Ask Kefo');
    assert.deepEqual(await page.evaluate(() => window.__quickAskTest.calls), [
      { cmd: 'quick_ask_resize', args: { height: 64 } },
    ]);
    assert.equal(await sendDisabled(), true);
    assert.equal(await fieldValue(), '');

    const markup = await page.evaluate(() => {
      const form = document.getElementById('bar');
      const mark = form.children[0];
      const field = form.children[1];
      const send = form.children[2];
      const icon = send.querySelector('svg');
      const arrow = icon.querySelector('path');
      return {
        lang: document.documentElement.lang,
        charset: document.characterSet,
        forms: document.forms.length,
        autocomplete: form.getAttribute('autocomplete'),
        children: [...form.children].map((child) => child.id || child.getAttribute('class')),
        mark: {
          viewBox: mark.getAttribute('viewBox'),
          hidden: mark.getAttribute('aria-hidden'),
          rays: mark.querySelector('path').getAttribute('d').match(/M/g).length,
        },
        field: {
          tag: field.tagName,
          rows: field.rows,
          placeholder: field.placeholder,
          label: field.getAttribute('aria-label'),
        },
        send: { type: send.type, label: send.getAttribute('aria-label') },
        icon: {
          hidden: icon.getAttribute('aria-hidden'),
          viewBox: icon.getAttribute('viewBox'),
          fill: arrow.getAttribute('fill'),
          stroke: arrow.getAttribute('stroke'),
          strokeWidth: arrow.getAttribute('stroke-width'),
          caps: arrow.getAttribute('stroke-linecap'),
          joins: arrow.getAttribute('stroke-linejoin'),
        },
        script: [...document.scripts].map((s) => ({ type: s.type, src: s.getAttribute('src') })),
        scriptIsLast: document.body.lastElementChild.tagName,
      };
    });
    assert.deepEqual(markup, {
      lang: 'en',
      charset: 'UTF-8',
      forms: 1,
      autocomplete: 'off',
      children: ['mark', 'prompt', 'send'],
      mark: { viewBox: '0 0 43 43', hidden: 'true', rays: 16 },
      field: {
        tag: 'TEXTAREA',
        rows: 1,
        placeholder: 'Ask Kefo anything\u2026',
        label: 'Ask Kefo',
      },
      send: { type: 'submit', label: 'Send to Kefo' },
      icon: {
        hidden: 'true',
        viewBox: '0 0 24 24',
        fill: 'none',
        stroke: 'currentColor',
        strokeWidth: '2.2',
        caps: 'round',
        joins: 'round',
      },
      script: [{ type: 'module', src: 'quick-ask.js' }],
      scriptIsLast: 'SCRIPT',
    });
    assert.equal(await page.getByRole('textbox', { name: 'Ask Kefo' }).count(), 1);
    assert.equal(await page.getByRole('button', { name: 'Send to Kefo' }).count(), 1);
  });

  test('typing enables the send button; blanks only or an emptied field disable it', async () => {
    await openBar();
    const field = page.locator('#prompt');
    await field.pressSequentially('Hi');
    assert.equal(await fieldValue(), 'Hi');
    assert.equal(await sendDisabled(), false);
    await field.press('Backspace');
    await field.press('Backspace');
    assert.equal(await sendDisabled(), true);

    await field.pressSequentially('  \t ');
    assert.equal(await sendDisabled(), true);
    await field.press('Enter'); // nothing to send
    await page.getByRole('button', { name: 'Send to Kefo' }).click({ force: true });
    assert.deepEqual(await calls('quick_ask_submit'), []);
    assert.equal(await sendDisabled(), true);

    // One resize per change, each sent without waiting for the one before.
    const resizes = await calls('quick_ask_resize');
    assert.equal(resizes.length, 1 + 2 + 2 + 4 + 1);
    assert.ok(resizes.slice(0, -1).every(({ args }) => args.height === 64));
  });

  test('Shift+Enter breaks the line and grows the bar to 88, 112 and 136, then the field scrolls', async () => {
    await openBar();
    const field = page.locator('#prompt');
    await field.pressSequentially('one');
    const heights = [];
    const fieldHeights = [];
    for (const word of ['two', 'three', 'four', 'five', 'six']) {
      await field.press('Shift+Enter');
      heights.push((await lastResize()).height);
      await field.pressSequentially(word);
      fieldHeights.push(await field.evaluate((f) => f.getBoundingClientRect().height));
    }
    assert.deepEqual(heights, [88, 112, 136, 136, 136]);
    assert.equal(await fieldValue(), 'one\ntwo\nthree\nfour\nfive\nsix');
    assert.deepEqual(await calls('quick_ask_submit'), []);
    // 2 px of padding above and below 24 px lines, and at most 96 px.
    assert.deepEqual(fieldHeights, [52, 76, 96, 96, 96]);
    const scroll = await field.evaluate((f) => ({ overflow: getComputedStyle(f).overflowY,
      scrollable: f.scrollHeight > f.clientHeight }));
    assert.deepEqual(scroll, { overflow: 'auto', scrollable: true });

    // Taking lines away shrinks the bar again.
    for (let i = 0; i < 'six'.length + 1 + 'five'.length + 1 + 'four'.length + 1; i++)
      await field.press('Backspace');
    assert.equal((await lastResize()).height, 112);
    await field.press('ControlOrMeta+a');
    await field.press('Backspace');
    assert.equal((await lastResize()).height, 64);
  });

  test('a long line wraps and grows the bar the same way', async () => {
    await openBar();
    await page.locator('#prompt').fill('word '.repeat(60));
    const { height } = await lastResize();
    assert.ok(height > 64 && height <= 136, `height ${height}`);
    const lines = await page.locator('#prompt').evaluate((f) => {
      f.style.height = 'auto';
      return Math.round(f.scrollHeight / 24);
    });
    assert.equal(height, 64 + (Math.min(lines, 4) - 1) * 24);
  });

  test('Enter sends the text untrimmed; success empties the field and shrinks the bar', async () => {
    await openBar();
    const field = page.locator('#prompt');
    const text = '  What changed\u00a0in  the draft?';
    await field.pressSequentially(text);
    await field.press('Shift+Enter');
    await field.pressSequentially('Be brief. ');
    assert.equal((await lastResize()).height, 88);

    await field.press('Enter');
    await until(async () => (await calls('quick_ask_submit')).length === 1, 'the submit');
    assert.deepEqual(await calls('quick_ask_submit'), [
      { cmd: 'quick_ask_submit', args: { text: `${text}\nBe brief. ` } },
    ]);
    // Enter sent instead of breaking the line; the text stays until the shell has answered.
    assert.equal(await fieldValue(), `${text}\nBe brief. `);

    await settleSubmit(true, null);
    await until(async () => (await fieldValue()) === '', 'the field emptied');
    assert.equal(await sendDisabled(), true);
    assert.deepEqual(await lastResize(), { height: 64 });
  });

  test('the send button sends like Enter', async () => {
    await openBar();
    await page.locator('#prompt').pressSequentially('from the button ');
    await page.getByRole('button', { name: 'Send to Kefo' }).click();
    await until(async () => (await calls('quick_ask_submit')).length === 1, 'the submit');
    assert.deepEqual((await calls('quick_ask_submit'))[0].args, { text: 'from the button ' });
    assert.equal(new URL(page.url()).pathname, '/quick-ask.html', 'the form is not submitted');
    await settleSubmit(true, null);
    await until(async () => (await fieldValue()) === '', 'the field emptied');
  });

  test('a refused submit keeps the text and the bar, and shows nothing', async () => {
    await openBar();
    const field = page.locator('#prompt');
    await field.pressSequentially('a question');
    const before = await page.evaluate(() => document.body.innerHTML);
    await field.press('Enter');
    await until(async () => (await calls('quick_ask_submit')).length === 1, 'the submit');
    await settleSubmit(false, "That's too long for Quick Ask");
    // The submit is finished when a further change is handled after it.
    await field.press('End');
    assert.equal(await fieldValue(), 'a question');
    assert.equal(await sendDisabled(), false);
    assert.equal(await page.evaluate(() => document.body.innerHTML), before);
    assert.doesNotMatch(await page.locator('body').innerText(), /too long/);

    // And it can be sent again.
    await field.press('Enter');
    await until(async () => (await calls('quick_ask_submit')).length === 2, 'the second submit');
  });

  test('text typed while a submit is on its way is kept', async () => {
    await openBar();
    const field = page.locator('#prompt');
    await field.pressSequentially('first');
    await field.press('Enter');
    await until(async () => (await calls('quick_ask_submit')).length === 1, 'the submit');
    await field.pressSequentially(' and more');
    await settleSubmit(true, null);
    await until(async () => (await calls('quick_ask_resize')).length >= 1 + 5 + 9 + 1, 'the update');
    assert.equal(await fieldValue(), 'first and more');
    assert.equal(await sendDisabled(), false);
  });

  test('Escape hides the bar and keeps the text, which is selected when the bar comes back', async () => {
    await openBar();
    const field = page.locator('#prompt');
    await field.pressSequentially('not yet sent');
    await field.press('Escape');
    assert.deepEqual(await calls('quick_ask_hide'), [{ cmd: 'quick_ask_hide', args: {} }]);
    assert.equal(await fieldValue(), 'not yet sent');
    assert.deepEqual(await calls('quick_ask_submit'), []);

    // The caret and the focus are elsewhere meanwhile.
    await field.evaluate((f) => {
      f.setSelectionRange(3, 3);
      f.blur();
    });
    await windowGainsFocus();
    assert.deepEqual(await selection(), { focused: true, start: 0, end: 'not yet sent'.length });
    // Typing replaces the selected text.
    await page.keyboard.type('new');
    assert.equal(await fieldValue(), 'new');
  });

  test('the bar takes the focus when the window gets it, also when empty', async () => {
    await openBar();
    await page.locator('#prompt').evaluate((field) => field.blur());
    assert.equal((await selection()).focused, false);
    await windowGainsFocus();
    assert.deepEqual(await selection(), { focused: true, start: 0, end: 0 });
  });

  test('a bar whose page loads after its window got the focus takes it at once', async () => {
    // The shell loads the bar's page at its first opening, when the window is already focused.
    await openBar();
    assert.equal(await page.evaluate(() => document.hasFocus()), true);
    assert.deepEqual(await selection(), { focused: true, start: 0, end: 0 });
  });

  test('failed resize and hide calls are ignored', async () => {
    await openBar({ quick_ask_resize: 'reject', quick_ask_hide: 'reject' });
    const field = page.locator('#prompt');
    await field.pressSequentially('still');
    await field.press('Shift+Enter');
    await field.press('Escape');
    assert.equal((await calls('quick_ask_hide')).length, 1);
    assert.equal(await fieldValue(), 'still\n');
    assert.equal((await lastResize()).height, 88);
    // No unhandled rejection: checked with the page's errors after each test.
  });

  test('an Enter that confirms an input-method candidate sends nothing', async () => {
    await openBar();
    const field = page.locator('#prompt');
    await field.pressSequentially('ask ');
    await field.evaluate((f) => {
      window.keysSeen = [];
      f.addEventListener('keydown', (e) =>
        window.keysSeen.push([e.keyCode, e.isComposing, e.defaultPrevented]));
    });
    // Trusted key events straight into the engine, as an input method sends them.
    const cdp = await context.newCDPSession(page);
    const enterKey = (keyCode) => cdp.send('Input.dispatchKeyEvent',
      { type: 'rawKeyDown', key: 'Enter', code: 'Enter', windowsVirtualKeyCode: keyCode });
    await cdp.send('Input.imeSetComposition', { text: 'にほん', selectionStart: 3, selectionEnd: 3 });
    await enterKey(13);
    await enterKey(229);
    await cdp.send('Input.insertText', { text: 'にほん' }); // the candidate confirmed
    await enterKey(229);
    assert.deepEqual(await page.evaluate(() => window.keysSeen), [
      [13, true, false],
      [229, true, false],
      [229, false, false],
    ]);
    assert.deepEqual(await calls('quick_ask_submit'), []);
    assert.equal(await fieldValue(), 'ask にほん');

    await field.press('Enter');
    await until(async () => (await calls('quick_ask_submit')).length === 1, 'the submit');
    assert.deepEqual((await calls('quick_ask_submit'))[0].args, { text: 'ask にほん' });
  });

  test('pasting more than 4000 units keeps the first 4000, and never half a character', async () => {
    await openBar();
    const field = page.locator('#prompt');
    await field.focus();
    await page.keyboard.insertText('q'.repeat(4500));
    assert.equal((await fieldValue()).length, 4000);
    assert.equal(await sendDisabled(), false);

    await field.fill('');
    await page.keyboard.insertText(`${'a'.repeat(3999)}😀 and more`);
    assert.equal(await fieldValue(), 'a'.repeat(3999));
  });

  test('looks as designed in the light and the dark scheme', async () => {
    await openBar();
    const px = (n) => `${n}px`;
    assert.deepEqual(
      await styleOf(page, 'body', ['margin-top', 'margin-left', 'background-color', 'overflow-x',
        'overflow-y', 'font-size', 'line-height', 'height']),
      {
        'margin-top': '0px',
        'margin-left': '0px',
        'background-color': 'rgba(0, 0, 0, 0)',
        'overflow-x': 'hidden',
        'overflow-y': 'hidden',
        'font-size': '15px',
        'line-height': '24px',
        height: '64px',
      },
    );
    assert.equal((await styleOf(page, 'html', ['background-color']))['background-color'],
      'rgba(0, 0, 0, 0)');
    assert.equal((await styleOf(page, 'body', ['font-family']))['font-family'],
      '-apple-system, BlinkMacSystemFont, "Segoe UI", Inter, sans-serif');
    assert.deepEqual(
      await styleOf(page, '#bar', ['display', 'flex-direction', 'align-items', 'column-gap',
        'padding-top', 'padding-right', 'padding-bottom', 'padding-left', 'background-color',
        'border-top-width', 'border-top-style', 'border-top-color', 'border-top-left-radius',
        'box-sizing', 'height', 'width']),
      {
        display: 'flex',
        'flex-direction': 'row',
        'align-items': 'flex-start',
        'column-gap': '12px',
        'padding-top': '18px',
        'padding-right': '14px',
        'padding-bottom': '18px',
        'padding-left': '18px',
        'background-color': 'rgb(255, 255, 255)',
        'border-top-width': '1px',
        'border-top-style': 'solid',
        'border-top-color': 'rgb(222, 222, 226)',
        'border-top-left-radius': '16px',
        'box-sizing': 'border-box',
        height: px(64),
        width: px(WIDTH),
      },
    );
    assert.deepEqual(
      await styleOf(page, '.mark', ['width', 'height', 'margin-top', 'fill', 'flex-shrink']),
      { width: '22px', height: '22px', 'margin-top': '3px', fill: 'rgb(109, 66, 204)',
        'flex-shrink': '0' },
    );
    assert.deepEqual(
      await styleOf(page, '#prompt', ['flex-grow', 'min-width', 'resize', 'border-top-style',
        'outline-style', 'background-color', 'color', 'font-size', 'line-height', 'font-family',
        'padding-top', 'padding-bottom', 'max-height', 'overflow-y']),
      {
        'flex-grow': '1',
        'min-width': '0px',
        resize: 'none',
        'border-top-style': 'none',
        'outline-style': 'none',
        'background-color': 'rgba(0, 0, 0, 0)',
        color: 'rgb(54, 54, 59)',
        'font-size': '15px',
        'line-height': '24px',
        'font-family': '-apple-system, BlinkMacSystemFont, "Segoe UI", Inter, sans-serif',
        'padding-top': '2px',
        'padding-bottom': '2px',
        'max-height': '96px',
        'overflow-y': 'auto',
      },
    );
    await page.locator('#prompt').focus();
    assert.equal((await styleOf(page, '#prompt', ['outline-style']))['outline-style'], 'none');
    assert.equal(
      await page.locator('#prompt').evaluate((f) => getComputedStyle(f, '::placeholder').color),
      'rgb(157, 158, 164)',
    );
    const button = ['width', 'height', 'border-top-left-radius', 'border-top-style',
      'background-color', 'color', 'cursor', 'opacity', 'display', 'align-items',
      'justify-content', 'flex-shrink'];
    assert.deepEqual(await styleOf(page, '#send', button), {
      width: '28px',
      height: '28px',
      'border-top-left-radius': '50%',
      'border-top-style': 'none',
      'background-color': 'rgb(109, 66, 204)',
      color: 'rgb(255, 255, 255)',
      cursor: 'default',
      opacity: '0.4',
      display: 'flex',
      'align-items': 'center',
      'justify-content': 'center',
      'flex-shrink': '0',
    });
    assert.deepEqual(await styleOf(page, '#send svg', ['width', 'height']),
      { width: '16px', height: '16px' });
    await page.locator('#prompt').pressSequentially('x');
    assert.deepEqual(await styleOf(page, '#send', ['cursor', 'opacity']),
      { cursor: 'pointer', opacity: '1' });

    // Laid out in one row: mark, field taking the rest, button.
    const boxes = await page.evaluate(() =>
      ['.mark', '#prompt', '#send'].map((selector) => {
        const r = document.querySelector(selector).getBoundingClientRect();
        return [r.left, r.top, r.width];
      }),
    );
    assert.deepEqual(boxes, [
      [19, 22, 22],
      [19 + 22 + 12, 19, WIDTH - 1 - 18 - 22 - 12 - 12 - 28 - 14 - 1],
      [WIDTH - 1 - 14 - 28, 19, 28],
    ]);

    await page.emulateMedia({ colorScheme: 'dark' });
    assert.deepEqual(await styleOf(page, '#bar', ['background-color', 'border-top-color']), {
      'background-color': 'rgb(24, 24, 26)',
      'border-top-color': 'rgb(54, 54, 59)',
    });
    assert.equal((await styleOf(page, '#prompt', ['color'])).color, 'rgb(222, 222, 226)');
    assert.equal(
      await page.locator('#prompt').evaluate((f) => getComputedStyle(f, '::placeholder').color),
      'rgb(121, 121, 128)',
    );
    assert.equal((await styleOf(page, '.mark', ['fill'])).fill, 'rgb(109, 66, 204)');
    assert.equal((await styleOf(page, '#send', ['background-color']))['background-color'],
      'rgb(109, 66, 204)');
  });

  test('only the rounded bar is drawn: the corners are transparent', async () => {
    await openBar();
    await page.locator('#prompt').pressSequentially('How do I schedule a post?');
    const shot = await page.screenshot({ omitBackground: true });
    const dir = process.env.ZANTO_SCREENSHOT_DIR;
    if (dir) {
      mkdirSync(dir, { recursive: true });
      await page.screenshot({ omitBackground: true, path: path.join(dir, 'quick-ask-light.png') });
      await page.emulateMedia({ colorScheme: 'dark' });
      await page.screenshot({ omitBackground: true, path: path.join(dir, 'quick-ask-dark.png') });
      await page.emulateMedia({ colorScheme: 'light' });
    }
    // Read the pixels back in the page: decoded by the engine, not by hand.
    const alpha = await page.evaluate(async (dataUrl) => {
      const image = new Image();
      image.src = dataUrl;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context2d = canvas.getContext('2d');
      context2d.drawImage(image, 0, 0);
      const at = (x, y) => context2d.getImageData(x, y, 1, 1).data[3];
      const last = { x: image.width - 1, y: image.height - 1 };
      return {
        size: [image.width, image.height],
        corners: [at(0, 0), at(last.x, 0), at(0, last.y), at(last.x, last.y)],
        edges: [at(320, 0), at(0, 32), at(last.x, 32), at(320, last.y)],
        inside: at(320, 32),
      };
    }, `data:image/png;base64,${shot.toString('base64')}`);
    assert.deepEqual(alpha, {
      size: [WIDTH, 64],
      corners: [0, 0, 0, 0],
      edges: [255, 255, 255, 255],
      inside: 255,
    });
  });
});
