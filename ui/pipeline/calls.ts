// The call journal: its request path, the direction labels and the duration form.

import { NONE, pageQuery, type LabelTable } from '../foundation';

export interface Call {
  id: number;
  callDate: string;
  direction: string;
  callerNumber: string;
  status: string;
  duration?: number | null;
  leadId?: number | null;
  recordingUrl?: string | null;
}

/** Directions as the telephony sends them; both spellings of each occur. */
export const CALL_DIRECTIONS = {
  Inbound: 'Входящий',
  Outbound: 'Исходящий',
  In: 'Входящий',
  Out: 'Исходящий',
} as const satisfies LabelTable;

/** GET path of one page of the journal. */
export function callsPath(page: number): string {
  return '/api/v1/calls?' + pageQuery(page);
}

/** Seconds as "m:ss": minutes uncapped and unpadded; "—" when unknown. */
export function formatDuration(seconds: number | null | undefined): string {
  if (seconds == null || !Number.isFinite(seconds)) return NONE;
  const whole = Math.max(0, Math.floor(seconds));
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}
