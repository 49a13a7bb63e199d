// The loader page (shell/index.html, loader.js, loader.css) in headless Chromium. The program's
// invoke function is replaced by a stand-in whose answers each test gives by hand, and the page's
// timers run on Playwright's fake clock.
import assert from 'node:assert/strict';
import { beforeEach, describe, test } from 'node:test';

import { pageSession, styleOf as styleIn, until } from '../support/browser.mjs';

const RETRY_MS = 15000;

const TEXTS = {
  offlineHeading: "You're offline",
  troubleHeading: 'Zanto is having trouble',
  offlineText: "Zanto needs an internet connection. We'll reconnect automatically.",
  troubleText: "We couldn't reach Zanto. This is usually temporary.",
  retry: 'Retry',
};

// Runs in the page before its own scripts: records every call and leaves it to the test to
// settle.
function installInvokeStandIn() {
  const calls = [];
  window.__loaderTest = {
    calls,
    settle(index, ok, value) {
      const call = calls[index];
      if (ok) call.resolve(value);
      else call.reject(value);
    },
  };
  window.__FW_INTERNALS__ = {
    invoke(cmd, args) {
      return new Promise((resolve, reject) => calls.push({ cmd, args, resolve, reject }));
    },
  };
}

const session = pageSession({
  async prepare(page) {
    await page.addInitScript(installInvokeStandIn);
    // Paused: page time moves only when a test runs the clock. The clock runs from the install
    // until the pause, so the pause lies far enough ahead that a slow start cannot pass it.
    await page.clock.install({ time: 0 });
    await page.clock.pauseAt(3_600_000);
  },
});
let servers;
let context;
let page;
beforeEach(() => ({ servers, context, page } = session));

async function callCount() {
  return page.evaluate(() => window.__loaderTest.calls.length);
}

async function untilCalls(count) {
  await until(async () => (await callCount()) >= count, `${count} probe calls`);
  assert.equal(await callCount(), count);
}

async function answer(index, value) {
  await page.evaluate(([i, v]) => window.__loaderTest.settle(i, true, v), [index, value]);
}

async function reject(index, message) {
  await page.evaluate(([i, m]) => window.__loaderTest.settle(i, false, m), [index, message]);
}

async function state() {
  return page.getAttribute('#loader', 'data-state');
}

async function untilState(expected) {
  await until(async () => (await state()) === expected, `state ${expected}`);
}

// What a person sees: the texts of the visible elements other than the icon.
async function visibleTexts() {
  const texts = [];
  for (const element of await page.locator('#loader > :not(img)').all())
    if (await element.isVisible()) texts.push((await element.textContent()).trim());
  return texts;
}

async function openLoader(search = '') {
  await page.goto(`${servers.shellOrigin}/index.html${search}`);
  await untilCalls(1);
}

describe('loader page', () => {
  test('probes at once, showing only the icon while it waits', async () => {
    await openLoader();
    const [call] = await page.evaluate(() =>
      window.__loaderTest.calls.map(({ cmd, args }) => ({ cmd, args })),
    );
    assert.equal(call.cmd, 'probe_web_app');
    assert.deepEqual(call.args ?? {}, {});
    assert.equal(await state(), 'loading');
    assert.equal(await page.title(), 'Zanto');
    assert.ok(await page.locator('img[src="zanto-icon.png"]').isVisible());
    assert.deepEqual(await visibleTexts(), []);
    const icon = await page.locator('img').evaluate((img) => ({
      natural: img.naturalWidth,
      alt: img.getAttribute('alt'),
      width: img.width,
      height: img.height,
    }));
    assert.deepEqual(icon, { natural: 1024, alt: '', width: 48, height: 48 });
  });

  test('an ok answer replaces the loader with the web application', async () => {
    const before = `${servers.webAppOrigin}/before`;
    await page.goto(before);
    await openLoader();
    const historyLength = await page.evaluate(() => history.length);
    const origin = `${servers.webAppOrigin}/`;

    await answer(0, { status: 'ok', origin });
    await page.waitForURL(origin);
    assert.equal(page.url(), origin);
    assert.equal(await page.textContent('#where'), '/');
    // Replaced, not pushed: going back skips the loader.
    assert.equal(await page.evaluate(() => history.length), historyLength);
    await page.goBack();
    assert.equal(page.url(), before);
  });

  // The shell brings the loader back with the page that could not be fetched; the query is
  // anyone's to write, so only a path on the web app's origin is followed, else the start.
  const asked = [
    { path: '/posts/1', opens: '/posts/1' },
    { path: '/posts?tab=2#top', opens: '/posts?tab=2#top' },
    { path: '/a/../b/%zz', opens: '/b/%zz' },
    { path: '//evil.example/x', opens: '/' },
    { path: '/\\evil.example/x', opens: '/' },
    { path: '/\t/evil.example/x', opens: '/' },
    { path: 'https://evil.example/x', opens: '/' },
    { path: 'javascript:alert(1)', opens: '/' },
    { path: 'posts/1', opens: '/' },
    { path: '', opens: '/' },
  ];
  for (const { path, opens } of asked) {
    test(`an ok answer with the page ${JSON.stringify(path)} asked for opens ${opens}`, async () => {
      await openLoader(`?path=${encodeURIComponent(path)}`);
      const origin = `${servers.webAppOrigin}/`;
      await answer(0, { status: 'ok', origin });
      const expected = `${servers.webAppOrigin}${opens}`;
      await page.waitForURL(expected);
      assert.equal(page.url(), expected);
    });
  }

  const failures = [
    { what: 'trouble', online: true, settle: { status: 'trouble' }, shows: 'trouble' },
    {
      what: 'trouble while offline',
      online: false,
      settle: { status: 'trouble' },
      shows: 'trouble',
    },
    // The probe cannot tell a missing network from an unreachable service: the system decides.
    {
      what: 'offline while the system is offline',
      online: false,
      settle: { status: 'offline' },
      shows: 'offline',
    },
    {
      what: 'offline while the system is online',
      online: true,
      settle: { status: 'offline' },
      shows: 'trouble',
    },
    {
      what: 'a rejected call',
      online: true,
      rejection: 'Command probe_web_app not allowed by ACL',
      shows: 'trouble',
    },
  ];
  for (const { what, online, settle, rejection, shows } of failures) {
    test(`${what} shows the ${shows} state with Retry`, async () => {
      await openLoader();
      if (!online) await context.setOffline(true);
      if (rejection) await reject(0, rejection);
      else await answer(0, settle);
      await untilState(shows);
      const expected =
        shows === 'offline'
          ? [TEXTS.offlineHeading, TEXTS.offlineText, TEXTS.retry]
          : [TEXTS.troubleHeading, TEXTS.troubleText, TEXTS.retry];
      assert.deepEqual(await visibleTexts(), expected);
      assert.equal(await callCount(), 1);
    });
  }

  test('tries again 15 seconds after a failure, and shows only the icon meanwhile', async () => {
    await openLoader();
    await answer(0, { status: 'trouble' });
    await untilState('trouble');
    await page.clock.runFor(RETRY_MS - 1);
    assert.equal(await callCount(), 1);
    await page.clock.runFor(1);
    await untilCalls(2);
    assert.equal(await state(), 'loading');
    assert.deepEqual(await visibleTexts(), []);

    await answer(1, { status: 'offline' });
    await untilState('trouble');
    await page.clock.runFor(RETRY_MS);
    await untilCalls(3);
  });

  test('Retry probes at once and cancels the pending timer', async () => {
    await openLoader();
    await answer(0, { status: 'trouble' }); // a timer due in 15 s
    await untilState('trouble');
    await page.clock.runFor(5000);

    await page.getByRole('button', { name: 'Retry' }).click();
    await untilCalls(2);
    assert.equal(await state(), 'loading');
    await answer(1, { status: 'trouble' }); // a new timer, due in 15 s from now
    await untilState('trouble');

    await page.clock.runFor(RETRY_MS - 1); // past the first timer's time: it is gone
    assert.equal(await callCount(), 2);
    await page.clock.runFor(1);
    await untilCalls(3);
  });

  test('coming back online probes at once and cancels the pending timer', async () => {
    await openLoader();
    await context.setOffline(true);
    await answer(0, { status: 'offline' }); // a timer due in 15 s
    await untilState('offline');
    await page.clock.runFor(3000);

    await context.setOffline(false);
    await untilCalls(2);
    assert.equal(await state(), 'loading');
    await answer(1, { status: 'offline' }); // online now: trouble, and a new timer
    await untilState('trouble');
    await page.clock.runFor(RETRY_MS - 1); // past the first timer's time: it is gone
    assert.equal(await callCount(), 2);
    await page.clock.runFor(1);
    await untilCalls(3);
  });

  test('an attempt that starts during a probe runs beside it', async () => {
    await openLoader();
    await context.setOffline(true);
    await context.setOffline(false); // "online" while the first probe still waits
    await untilCalls(2);
    await answer(0, { status: 'trouble' });
    await untilState('trouble');
    const origin = `${servers.webAppOrigin}/`;
    await answer(1, { status: 'ok', origin });
    await page.waitForURL(origin);
  });

  test('looks as designed in the light and the dark scheme', async () => {
    const styleOf = (selector, names) => styleIn(page, selector, names);

    await page.setViewportSize({ width: 800, height: 600 });
    await openLoader();
    assert.deepEqual(
      await styleOf('img', ['animation-name', 'animation-duration', 'animation-timing-function',
        'animation-iteration-count', 'border-top-left-radius', 'margin-bottom']),
      {
        'animation-name': 'pulse',
        'animation-duration': '1.2s',
        'animation-timing-function': 'ease-in-out',
        'animation-iteration-count': 'infinite',
        'border-top-left-radius': '12px',
        'margin-bottom': '12px',
      },
    );
    await answer(0, { status: 'trouble' });
    await untilState('trouble');
    assert.equal((await styleOf('img', ['animation-name']))['animation-name'], 'none');

    assert.deepEqual(
      await styleOf('body', ['background-color', 'color', 'font-size', 'line-height',
        'user-select', 'margin-top', 'margin-left']),
      {
        'background-color': 'rgb(255, 255, 255)',
        color: 'rgb(54, 54, 59)',
        'font-size': '14px',
        'line-height': '21px',
        'user-select': 'none',
        'margin-top': '0px',
        'margin-left': '0px',
      },
    );
    assert.match((await styleOf('body', ['font-family']))['font-family'],
      /^-apple-system, BlinkMacSystemFont, "Segoe UI", Inter, sans-serif$/);
    assert.deepEqual(
      await styleOf('#loader', ['display', 'flex-direction', 'align-items', 'justify-content',
        'row-gap', 'text-align', 'padding-top', 'padding-left', 'box-sizing', 'height']),
      {
        display: 'flex',
        'flex-direction': 'column',
        'align-items': 'center',
        'justify-content': 'center',
        'row-gap': '8px',
        'text-align': 'center',
        'padding-top': '24px',
        'padding-left': '24px',
        'box-sizing': 'border-box',
        height: '600px',
      },
    );
    assert.deepEqual(
      await styleOf('h1[data-show="trouble"]', ['color', 'font-size', 'font-weight', 'margin-top',
        'margin-bottom']),
      { color: 'rgb(24, 24, 26)', 'font-size': '18px', 'font-weight': '600', 'margin-top': '0px',
        'margin-bottom': '0px' },
    );
    assert.deepEqual(
      await styleOf('p[data-show="trouble"]', ['color', 'margin-bottom', 'max-width']),
      { color: 'rgb(88, 88, 94)', 'margin-bottom': '12px', 'max-width': '320px' },
    );
    assert.deepEqual(
      await styleOf('#retry', ['height', 'padding-left', 'padding-right', 'border-top-left-radius',
        'border-top-width', 'border-top-style', 'background-color', 'color', 'font-weight',
        'font-size', 'cursor']),
      {
        height: '28px',
        'padding-left': '12px',
        'padding-right': '12px',
        'border-top-left-radius': '8px',
        'border-top-width': '1px',
        'border-top-style': 'solid',
        'background-color': 'rgb(109, 66, 204)',
        color: 'rgb(255, 255, 255)',
        'font-weight': '500',
        'font-size': '14px',
        cursor: 'pointer',
      },
    );
    // The border is the primary colour with 8 % black mixed in: darker than the background.
    const border = await page.locator('#retry').evaluate((button) => {
      const probe = document.createElement('div');
      probe.style.color = getComputedStyle(button).borderTopColor;
      document.body.append(probe);
      const canvas = document.createElement('canvas').getContext('2d');
      canvas.fillStyle = getComputedStyle(probe).color;
      canvas.fillRect(0, 0, 1, 1);
      probe.remove();
      return [...canvas.getImageData(0, 0, 1, 1).data.slice(0, 3)];
    });
    assert.deepEqual(border, [100, 61, 188]);

    await page.emulateMedia({ colorScheme: 'dark' });
    assert.deepEqual(await styleOf('body', ['background-color', 'color']), {
      'background-color': 'rgb(24, 24, 26)',
      color: 'rgb(222, 222, 226)',
    });
    assert.equal((await styleOf('h1[data-show="trouble"]', ['color'])).color, 'rgb(250, 250, 250)');
    assert.equal((await styleOf('p[data-show="trouble"]', ['color'])).color, 'rgb(157, 158, 164)');
    assert.equal(
      (await styleOf('#retry', ['background-color']))['background-color'],
      'rgb(109, 66, 204)',
    );
  });
});
