// Requests, answers and bodies of the agency settings screen.

/** "Налоговый режим" in the order offered; there is no regime 4. */
export const TAX_REGIMES: ReadonlyArray<readonly [value: number, label: string]> = [
  [1, 'ОСН'],
  [2, 'УСН (доходы)'],
  [3, 'УСН (доходы\u2212расходы)'],
  [5, 'ЕСХН'],
  [6, 'Патент'],
];

/** The regime a record without one shows, and sends once saved. */
const FIRST_TAX_REGIME = 1;

/** Where "Ключ получите в личном кабинете …" leads, and the text of that link. */
export const DADATA_SITE = 'https://dadata.ru/';
export const DADATA_SITE_NAME = 'dadata.ru';
export const CUSTOM_DOMAIN_EXAMPLE = 'agentstvo.ru';

export const settingsPaths = {
  agency: '/api/v1/settings/agency',
  maps: '/api/v1/settings/maps',
  dadata: '/api/v1/settings/dadata',
  apiKeys: '/api/v1/settings/api-keys',
  apiKey: (id: ApiKeyId) => `/api/v1/settings/api-keys/${encodeURIComponent(String(id))}`,
};

/**
 * The agency record as the server sends it. The screen edits the fields it
 * shows in place; every other field travels back untouched, in its place.
 */
export interface AgencyRecord {
  name: string;
  legalName: string | null;
  taxRegime: number | null;
  inn: string | null;
  ogrn: string | null;
  kpp: string | null;
  contactEmail: string | null;
  contactPhone: string | null;
  subdomain: string;
  customDomain: string | null;
  accentColorOverride: string | null;
  [other: string]: unknown;
}

export function readAgency(answer: Record<string, unknown>): AgencyRecord {
  const record = { ...answer } as AgencyRecord;
  if (!('taxRegime' in answer)) record.taxRegime = FIRST_TAX_REGIME;
  return record;
}

/** The whole record, members in the order received, edited texts as typed. */
export function agencyBody(record: AgencyRecord): AgencyRecord {
  return { ...record };
}

export interface MapsRecord {
  key: string | null;
  yandexEnabled: boolean;
  openFreeEnabled: boolean;
}

export function readMaps(answer: Partial<MapsRecord> | null): MapsRecord {
  return {
    key: answer?.key ?? null,
    yandexEnabled: answer?.yandexEnabled === true,
    openFreeEnabled: answer?.openFreeEnabled === true,
  };
}

const textOrNull = (text: string | null | undefined): string | null => (text ? text : null);

export function mapsBody(record: MapsRecord): MapsRecord {
  return { key: textOrNull(record.key), yandexEnabled: record.yandexEnabled, openFreeEnabled: record.openFreeEnabled };
}

export function readDadataKey(answer: { key?: string | null } | null): string {
  return answer?.key ?? '';
}

export function dadataBody(key: string): { key: string | null } {
  return { key: textOrNull(key) };
}

export type ApiKeyId = number | string;

export interface ApiKey {
  id: ApiKeyId;
  keyPrefix: string;
  description?: string | null;
  isActive: boolean;
  createdAt: string;
}

export function readApiKeys(answer: ApiKey[] | null): ApiKey[] {
  return answer ?? [];
}

export function newKeyBody(description: string): { description: string | null } {
  return { description: textOrNull(description) };
}
