// Loopback addresses of served files, recordings and feeds.
import type { App } from "../app.ts";

export function fileUrl(app: App, fileId: number, fileName: string): string {
  return `${app.origin}/files/${fileId}/${encodeURIComponent(fileName)}`;
}

export function thumbUrl(app: App, fileId: number, fileName: string): string {
  return `${app.origin}/files/${fileId}/thumb/${encodeURIComponent(fileName)}`;
}

export function recordingUrl(app: App, callId: number): string {
  return `${app.origin}/media/calls/${callId}.wav`;
}

export function feedUrl(app: App, token: string, platform: string): string {
  return `${app.origin}/feeds/${token}/${platform}.xml`;
}
