// The CRM server the app under test talks to, on the loopback address the
// build's base URL names. By default the scripted stand-in of this folder;
// set VELMAR_E2E_SERVER_CMD to a shell command that execs another server instead
// (it gets HOST and PORT in its environment and must listen there), with
// VELMAR_E2E_EMAIL and VELMAR_E2E_PASSWORD naming an account of its own.
import { spawn } from 'node:child_process';
import { connect } from 'node:net';
import { startCrmStub } from './crm-stub.ts';

export interface RunningServer {
  account: { email: string; password: string };
  /** A path answering {method, raw} with the request body as received, if the server has one. */
  echoPath?: string;
  /** An upload answering {name, field} and a download of "%PDF-stub", if the server has them. */
  files?: { uploadPath: string; downloadPath: string };
  stop(): Promise<void>;
}

function portAnswers(host: string, port: number): Promise<boolean> {
  return new Promise((resolve) => {
    const socket = connect(port, host);
    socket.once('connect', () => {
      socket.destroy();
      resolve(true);
    });
    socket.once('error', () => resolve(false));
  });
}

async function startCommand(command: string, host: string, port: number): Promise<RunningServer> {
  // Same process group as the tests, so whatever ends the tests (a CTest
  // timeout included) ends the server too and never leaves the port taken.
  const child = spawn('sh', ['-c', command], {
    env: { ...process.env, HOST: host, PORT: String(port) },
    stdio: ['ignore', 'ignore', 'inherit'],
  });
  const killOnExit = () => child.kill('SIGTERM');
  process.once('exit', killOnExit);
  const stop = async () => {
    process.off('exit', killOnExit);
    if (child.exitCode !== null || child.signalCode !== null) return;
    const exited = new Promise((resolve) => child.once('exit', resolve));
    child.kill('SIGTERM');
    await exited;
  };
  for (let attempt = 0; attempt < 300 && child.exitCode === null; attempt++) {
    if (await portAnswers(host, port)) {
      return {
        account: {
          email: process.env.VELMAR_E2E_EMAIL ?? '',
          password: process.env.VELMAR_E2E_PASSWORD ?? '',
        },
        stop,
      };
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
  await stop();
  throw new Error(`the CRM server command did not listen on ${host}:${port}: ${command}`);
}

export async function startCrmServer(baseUrl: string): Promise<RunningServer> {
  const url = new URL(baseUrl);
  if (url.protocol !== 'http:' || !['127.0.0.1', 'localhost', '[::1]'].includes(url.hostname)) {
    throw new Error(`end-to-end tests need a loopback http base URL, not ${baseUrl}`);
  }
  const host = url.hostname === '[::1]' ? '::1' : url.hostname;
  const port = Number(url.port || 80);
  if (await portAnswers(host, port)) {
    throw new Error(`${host}:${port} is already in use; stop whatever listens there`);
  }
  const command = process.env.VELMAR_E2E_SERVER_CMD;
  return command ? startCommand(command, host, port) : startCrmStub(host, port);
}
