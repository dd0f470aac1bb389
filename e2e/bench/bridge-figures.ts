// Bridge figures: the no-op round trip beside a bare WebKit host, and
// api_request beside the same requests made straight from C++. Every run does
// each measurement once, in turn, so a busy moment of the machine hits all of
// them; the first run only warms up and is dropped.
import { spawn, type ChildProcess } from 'node:child_process';
import { writeFile } from 'node:fs/promises';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { Driver, Session } from '../src/webdriver.ts';
import { cpuMs, output, readStamp, sleep, stampedLauncher, stopChild } from './processes.ts';
import type { Sample } from './stats.ts';
import { boundRow, notMeasured, ratioRow } from './table.ts';

// VELMAR_BENCH_RUNS takes fewer runs when trying a figure out.
const RUNS = Number(process.env.VELMAR_BENCH_RUNS ?? 5);
const REQUESTS = 1000;

export interface BridgeSetup {
  app: string;
  floor: string;
  /** velmar_api_floor: the bare host sending each call's GET through the core. */
  apiFloor: string;
  /** velmar_host_bench, or undefined when it was not built. */
  helper: string | undefined;
  baseUrl: string;
  work: string;
}

// A JavaScript expression giving the median cost of one no-op call in ms:
// 200 calls to warm up, then 11 batches of 200 (the page's clock is coarse,
// so batches are timed, not single calls). The app and the bare host run it alike.
const NOOP_LOOP = `(async () => {
  const handler = window.webkit.messageHandlers.velmar;
  const call = () => handler.postMessage(JSON.stringify({ cmd: 'auth_status', args: {} })).then((r) => JSON.parse(r));
  for (let i = 0; i < 200; i++) await call();
  const perCall = [];
  for (let b = 0; b < 11; b++) {
    const t = performance.now();
    for (let i = 0; i < 200; i++) await call();
    perCall.push((performance.now() - t) / 200);
  }
  perCall.sort((a, b) => a - b);
  return perCall[5];
})()`;

// Wall time in ms of `count` api_request calls with `inFlight` of them open at once.
const API_LOOP = `
  const [count, inFlight, done] = arguments;
  const handler = window.webkit.messageHandlers.velmar;
  const call = () => handler.postMessage(JSON.stringify({ cmd: 'api_request',
    args: { method: 'GET', path: '/api/v1/bench', body: null } })).then((r) => JSON.parse(r));
  let next = 0;
  const worker = async () => { while (next < count) { next++; await call(); } };
  const t0 = performance.now();
  Promise.all(Array.from({ length: inFlight }, worker))
    .then(() => done(performance.now() - t0), (e) => done(-1));`;

// Wall time in ms of 1000 no-op calls with 32 open at once, after one warm-up pass.
const MANY_NOOP_LOOP = `(async () => {
  const handler = window.webkit.messageHandlers.velmar;
  const call = () => handler.postMessage(JSON.stringify({ cmd: 'auth_status', args: {} })).then((r) => JSON.parse(r));
  const pass = async () => {
    let next = 0;
    const worker = async () => { while (next < ${REQUESTS}) { next++; await call(); } };
    const t0 = performance.now();
    await Promise.all(Array.from({ length: 32 }, worker));
    return performance.now() - t0;
  };
  await pass();
  return pass();
})()`;

// The same api_request calls, 1 in flight, as a JavaScript expression giving
// ms per call for velmar_api_floor: one warm-up pass, then one
// timed pass of the same length as the app's.
const API_FLOOR_LOOP = `(async () => {
  const handler = window.webkit.messageHandlers.velmar;
  const call = () => handler.postMessage(JSON.stringify({ cmd: 'api_request',
    args: { method: 'GET', path: '/api/v1/bench', body: null } })).then((r) => JSON.parse(r));
  const pass = async () => {
    const t0 = performance.now();
    for (let i = 0; i < ${REQUESTS}; i++) await call();
    return (performance.now() - t0) / ${REQUESTS};
  };
  await pass();
  return pass();
})()`;

const inPage = (expression: string) =>
  `const done = arguments[arguments.length - 1];
   (${expression}).then(done, (e) => done({ error: String(e) }));`;

// undefined when the port is taken (the app's base URL fixes it).
async function startHelperServer(helper: string, port: number): Promise<ChildProcess | undefined> {
  const child = spawn(helper, ['serve', String(port)], { stdio: ['pipe', 'pipe', 'inherit'] });
  for await (const line of createInterface({ input: child.stdout! })) if (line === 'ready') return child;
  return undefined;
}

const sample = (unit: Sample['unit']): Sample => ({ values: [], unit });

export async function bridgeFigures(driver: Driver, setup: BridgeSetup): Promise<void> {
  const figures = {
    noop: 'no-op command round trip (auth_status)',
    one: 'api_request, 1 in flight, per call',
    many: `api_request, 32 in flight, ${REQUESTS} calls`,
    cpu: 'host CPU time per api_request, 1 in flight (user + system of the host process)',
  };
  if (!setup.helper) {
    const why = 'velmar_host_bench was not built (cpp-httplib missing)';
    notMeasured(figures.noop, why, '≤ 1.15×');
    notMeasured(figures.one, why, '≤ 1.15×');
    notMeasured(figures.many, why, '≤ 1.3×');
    notMeasured(figures.cpu, why, '≤ 1.2×');
    return;
  }
  const port = Number(new URL(setup.baseUrl).port);
  const crm = await startHelperServer(setup.helper, port);
  if (!crm) {
    const why = `port ${port} of the build's base URL is in use`;
    notMeasured(figures.noop, why, '≤ 1.15×');
    notMeasured(figures.one, why, '≤ 1.15×');
    notMeasured(figures.many, why, '≤ 1.3×');
    notMeasured(figures.cpu, why, '≤ 1.2×');
    return;
  }
  const loopFile = join(setup.work, 'noop-loop.js');
  await writeFile(loopFile, NOOP_LOOP);
  const manyFile = join(setup.work, 'many-noop-loop.js');
  await writeFile(manyFile, MANY_NOOP_LOOP);
  const apiFloorFile = join(setup.work, 'api-floor-loop.js');
  await writeFile(apiFloorFile, API_FLOOR_LOOP);
  // Started through a wrapper that records its pid, for its CPU time.
  const launcher = await stampedLauncher(setup.work, setup.app);
  const session = await Session.create(driver, {
    'webkitgtk:browserOptions': { binary: launcher, args: ['--automation'] },
  });
  try {
    const { pid } = await readStamp(launcher);
    await sleep(500);
    await session.executeAsync(
      `const done = arguments[arguments.length - 1];
       window.webkit.messageHandlers.velmar.postMessage(JSON.stringify({ cmd: 'login',
         args: { email: 'bench@velmar.test', password: 'bench' } })).then(done, (e) => done(String(e)));`,
    );
    const floorNoop = sample('ms');
    const floorHop = sample('ms');
    const floorMany = sample('ms');
    const appNoop = sample('ms');
    const appOne = sample('ms');
    const directOne = sample('ms');
    const appMany = sample('ms');
    const directMany = sample('ms');
    const appCpu = sample('ms');
    const directCpu = sample('ms');
    const floorCpu = sample('ms');
    const floorApi = sample('ms');
    const apiCalls = (inFlight: number) => session.executeAsync<number>(API_LOOP, [REQUESTS, inFlight]);
    // Wall and CPU time of the helper's timed pass, in ms.
    const directTimes = async (inFlight: number) => {
      const printed = await output(setup.helper!, ['direct', setup.baseUrl, String(REQUESTS), String(inFlight)]);
      const [wall, cpu] = printed.split(' ').map(Number);
      return { wall, cpu };
    };
    const direct = async (inFlight: number) => (await directTimes(inFlight)).wall;
    for (let run = 0; run <= RUNS; run++) {
      const keep = (target: Sample, value: number) => run > 0 && target.values.push(value);
      keep(floorNoop, Number(await output(setup.floor, ['roundtrip', loopFile])));
      keep(floorHop, Number(await output(setup.floor, ['roundtrip-hop', loopFile])));
      keep(floorCpu, Number(await output(setup.floor, ['roundtrip-cpu', loopFile])));
      keep(floorApi, Number(await output(setup.apiFloor, [apiFloorFile, setup.baseUrl])));
      keep(appNoop, await session.executeAsync<number>(inPage(NOOP_LOOP)));
      const cpuBefore = cpuMs(pid);
      keep(appOne, (await apiCalls(1)) / REQUESTS);
      keep(appCpu, (cpuMs(pid) - cpuBefore) / REQUESTS);
      const straight = await directTimes(1);
      keep(directOne, straight.wall / REQUESTS);
      keep(directCpu, straight.cpu / REQUESTS);
      keep(appMany, await apiCalls(32));
      keep(directMany, await direct(32));
      keep(floorMany, Number(await output(setup.floor, ['roundtrip-hop', manyFile])));
    }
    ratioRow(figures.noop, appNoop, floorNoop, 'bare WebKit host', 1.15);
    const floorOne: Sample = {
      values: floorNoop.values.map((roundTrip, i) => roundTrip + directOne.values[i]),
      unit: 'ms',
    };
    ratioRow(figures.one, appOne, floorOne, 'bare round trip + direct C++', 1.15);
    // Commands that wait on the network run on a worker: the bare host
    // answering through a worker thread shows what those two hops cost alone.
    const hopOne: Sample = {
      values: floorHop.values.map((roundTrip, i) => roundTrip + directOne.values[i]),
      unit: 'ms',
    };
    boundRow(`${figures.one}: bare host answering from a worker + direct C++ (what bounds it)`, hopOne, floorOne, 'bare round trip + direct C++');
    // Requests are sent and answered on the main loop: the bare host doing
    // just that through the core, with none of the app's bridge, is the
    // least this design costs.
    boundRow(`${figures.one}: bare host sending the GET through the core on its main loop (what bounds it)`, floorApi, floorOne, 'bare round trip + direct C++');
    boundRow(`${figures.one}: the app vs that bare host (what the app's bridge adds)`, appOne, floorApi, 'bare host, same GET on its main loop');
    ratioRow(figures.many, appMany, directMany, 'direct C++, 32 in flight', 1.3);
    // The same 1000 calls answered by the bare host through a worker, with no
    // network at all: the page and the engine's share of the figure.
    boundRow(`${figures.many}: bare host answering from a worker, no network (what bounds it)`, floorMany, directMany, 'direct C++, 32 in flight');
    ratioRow(figures.cpu, appCpu, directCpu, 'direct C++, same requests', 1.2);
    // Any WebKit host spends CPU on each message and its answer: the bare
    // host's share per round trip, added to the same requests made from C++.
    const cpuBound: Sample = {
      values: floorCpu.values.map((roundTrip, i) => roundTrip + directCpu.values[i]),
      unit: 'ms',
    };
    boundRow(`${figures.cpu}: bare host's CPU per round trip + direct C++ (what bounds it)`, cpuBound, directCpu, 'direct C++, same requests');
    console.log(
      `  (direct C++ alone, 1 in flight: ${directOne.values.map((v) => v.toFixed(3)).join(', ')} ms a call)`,
    );
  } finally {
    await session.close().catch(() => undefined);
    crm.stdin?.end();
    await stopChild(crm);
  }
}
