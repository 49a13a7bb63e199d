// Headless Chromium for the page tests, with the shell's files served as the program serves them.
import assert from 'node:assert/strict';
import { after, afterEach, before, beforeEach } from 'node:test';

import { chromium } from 'playwright-core';

import { startServers } from './shell_server.mjs';

const CHROMIUM = process.env.ZANTO_CHROMIUM ?? '/usr/bin/chromium';
const CHROMIUM_FLAGS = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

export function launchChromium() {
  return chromium.launch({ executablePath: CHROMIUM, args: CHROMIUM_FLAGS });
}

// Polls in real time, so it works also while the page's own timers are fake.
export async function until(predicate, what) {
  const deadline = Date.now() + 5000;
  while (!(await predicate())) {
    if (Date.now() > deadline) assert.fail(`timed out waiting for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 20));
  }
}

// The computed values of some style properties of the first element that matches.
export function styleOf(page, selector, names) {
  return page
    .locator(selector)
    .first()
    .evaluate((element, properties) => {
      const style = getComputedStyle(element);
      return Object.fromEntries(properties.map((name) => [name, style.getPropertyValue(name)]));
    }, names);
}

// Collects the page's refusals under its content-security policy and its uncaught errors.
function watchPageFaults(page) {
  const faults = [];
  page.on('console', (message) => {
    if (message.text().includes('Content Security Policy')) faults.push(message.text());
  });
  page.on('pageerror', (error) => faults.push(`uncaught: ${error.message}`));
  return faults;
}

// One browser and the shell's servers for a test file, and a fresh context and page for each
// test; `prepare(page)` runs before the test. After each test the page must have run under its
// policy without errors. The returned object's fields change per test: read them in the test.
export function pageSession({ contextOptions = {}, prepare = async () => {} } = {}) {
  const session = { servers: null, browser: null, context: null, page: null };
  let faults = [];

  before(async () => {
    session.servers = await startServers();
    session.browser = await launchChromium();
  });

  after(async () => {
    await session.browser?.close();
    await session.servers?.close();
  });

  beforeEach(async () => {
    session.context = await session.browser.newContext(contextOptions);
    session.page = await session.context.newPage();
    faults = watchPageFaults(session.page);
    await prepare(session.page);
  });

  afterEach(async () => {
    assert.deepEqual(faults, [], 'the page runs under its content-security policy, without errors');
    await session.context.close();
  });

  return session;
}
