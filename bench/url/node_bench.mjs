// Node's WHATWG URL parse throughput over the same list url_bench uses.
//   node node_bench.mjs URLS.txt SECONDS
import { readFileSync } from 'node:fs';

const urls = readFileSync(process.argv[2], 'utf8').split('\n').filter((l) => l.length > 0);
const seconds = Number(process.argv[3] ?? '1');

function round() {
  let ok = 0;
  for (const u of urls) {
    try {
      if (new URL(u).protocol.length > 0) ok++;
    } catch {
      // failures count as parses too
    }
  }
  return ok;
}

for (let i = 0; i < 2000; i++) round();  // let the JIT settle
let parsed = 0;
let checksum = 0;
const start = process.hrtime.bigint();
let elapsed = 0;
while (elapsed < seconds) {
  for (let i = 0; i < 100; i++) {
    checksum += round();
    parsed += urls.length;
  }
  elapsed = Number(process.hrtime.bigint() - start) / 1e9;
}
console.log(JSON.stringify({ urls_per_second: parsed / elapsed, parsed, checksum }));
