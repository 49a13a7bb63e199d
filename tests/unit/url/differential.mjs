// Compares url_driver's output with Node's built-in WHATWG URL, case by case.
//
//   node differential.mjs URL_DRIVER CASES.json [CASES.json...]
//
// Case files hold comment strings and case objects ({input | input_base64, base | base_base64}).
// Where Node is known to disagree with the URL Standard, a case carries "node_differs" (the reason)
// and the expected components; those cases are compared with the expectation instead of Node.
// For web-platform-tests files, cases whose expectation Node itself misses are treated the same
// way: the test data holds.
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';

const KEYS = ['href', 'protocol', 'username', 'password', 'host', 'hostname', 'port',
  'pathname', 'search', 'hash', 'origin'];

const [driver, ...files] = process.argv.slice(2);
if (!driver || files.length === 0) {
  console.error('usage: node differential.mjs URL_DRIVER CASES.json...');
  process.exit(2);
}

// Same reading of byte strings as the C++ side: ill-formed UTF-8 becomes U+FFFD.
const decoder = new TextDecoder('utf-8', { fatal: false, ignoreBOM: true });
function text(c, key) {
  if (c[key + '_base64'] !== undefined) return decoder.decode(Buffer.from(c[key + '_base64'], 'base64'));
  return typeof c[key] === 'string' ? c[key] : null;
}

function nodeView(input, base) {
  try {
    const u = base === null ? new URL(input) : new URL(input, base);
    return Object.fromEntries(KEYS.map((k) => [k, u[k]]));
  } catch {
    return { failure: true };
  }
}

function expectation(c) {
  const e = c.expected ?? c;
  if (e.failure) return { failure: true };
  return Object.fromEntries(KEYS.filter((k) => typeof e[k] === 'string').map((k) => [k, e[k]]));
}

function differences(actual, wanted) {
  if (wanted.failure || actual.failure) {
    return Boolean(wanted.failure) === Boolean(actual.failure) ? [] : ['failure'];
  }
  return Object.keys(wanted).filter((k) => actual[k] !== wanted[k]);
}

let passed = 0;
let failed = 0;
let againstExpectation = 0;
const work = mkdtempSync(join(tmpdir(), 'url-diff-'));
try {
  for (const file of files) {
    const all = JSON.parse(readFileSync(file, 'utf8'));
    const cases = all.filter((c) => typeof c === 'object' && c !== null);
    const isWpt = file.endsWith('urltestdata.json');
    const caseFile = join(work, 'cases.json');
    writeFileSync(caseFile, JSON.stringify(cases));
    const ours = JSON.parse(execFileSync(driver, [caseFile], { maxBuffer: 1 << 28 }).toString());
    if (ours.length !== cases.length) throw new Error(`${file}: driver returned ${ours.length} results for ${cases.length} cases`);
    cases.forEach((c, i) => {
      const input = text(c, 'input') ?? '';
      const base = text(c, 'base');
      const node = nodeView(input, base);
      let wanted = node;
      let reason = null;
      if (c.node_differs) {
        wanted = expectation(c);
        reason = c.node_differs;
      } else if (isWpt && differences(node, expectation(c)).length > 0) {
        wanted = expectation(c);
        reason = 'Node misses this web-platform-tests expectation';
      }
      if (reason) againstExpectation++;
      const diff = differences(ours[i], wanted);
      if (diff.length === 0) {
        passed++;
      } else {
        failed++;
        console.log(`MISMATCH ${file}#${i} input=${JSON.stringify(input)} base=${JSON.stringify(base)}` +
          (reason ? ` (compared with expectation: ${reason})` : ''));
        for (const k of diff) console.log(`  ${k}: ours=${JSON.stringify(ours[i][k])} wanted=${JSON.stringify(wanted[k])}`);
      }
    });
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
console.log(`${againstExpectation} cases compared with their written expectation instead of Node`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
