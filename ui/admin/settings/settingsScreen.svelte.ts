// The state of the agency settings screen: its records outlive the tab shown,
// so switching tabs keeps every edit and the new key's notice.

import { api, clearSent, Running, ScreenState, SentBody } from '../../foundation';
import {
  agencyBody,
  dadataBody,
  mapsBody,
  newKeyBody,
  readAgency,
  readApiKeys,
  readDadataKey,
  readMaps,
  settingsPaths,
  type AgencyRecord,
  type ApiKey,
  type ApiKeyId,
  type MapsRecord,
} from './settings';

export type SettingsTab = 'agency' | 'maps' | 'integrations';

export class SettingsScreen {
  readonly screen = new ScreenState();

  tab = $state<SettingsTab>('agency');
  agency = $state<AgencyRecord | null>(null);
  /** The agency or maps record was refused: its tab stops the spinner (the error line says why). */
  agencyFailed = $state(false);
  mapsFailed = $state(false);
  agencySaving = $state(false);
  maps = $state<MapsRecord | null>(null);
  mapsSaving = $state(false);
  dadataKey = $state('');
  /** The DaData key arrived (or failed to): before that the field would be typed in and then overwritten. */
  dadataLoaded = $state(false);
  dadataSaving = $state(false);
  apiKeys = $state<ApiKey[]>([]);
  newKeyDescription = $state('');
  /** The full new key: shown once, held only until the next creation or leaving the screen. */
  newKey = $state('');
  /** One creation per press: the button is disabled while a key is being created. */
  keyCreating = $state(false);
  readonly revoking = new Running<ApiKeyId>();
  /** The body of the last successful save; its success line speaks of it alone. */
  readonly #sent = new SentBody();

  /** The success line, hidden while the saved form holds edits that were not sent. */
  get successText(): string {
    return this.#sent.lineOf(this.screen.success);
  }

  /** The four records, one after another; only the agency's failure is reported. */
  async open(): Promise<void> {
    const agencyLoaded = await this.screen.refresh('agency', () => api.get<Record<string, unknown>>(settingsPaths.agency), (answer) => {
      this.agency = readAgency(answer ?? {});
    });
    if (!this.screen.active) return;
    this.agencyFailed = !agencyLoaded;
    const maps = await this.screen.quietly(() => api.get<Partial<MapsRecord> | null>(settingsPaths.maps));
    if (!this.screen.active) return;
    if (maps !== undefined) this.maps = readMaps(maps);
    else this.mapsFailed = true;
    const dadata = await this.screen.quietly(() => api.get<{ key?: string | null } | null>(settingsPaths.dadata));
    if (!this.screen.active) return;
    if (dadata !== undefined) this.dadataKey = readDadataKey(dadata);
    this.dadataLoaded = true;
    await this.reloadKeys(true);
  }

  async saveAgency(): Promise<void> {
    if (!this.agency) return;
    const body = agencyBody(this.agency);
    await this.#save(
      (busy) => (this.agencySaving = busy),
      () => api.put(settingsPaths.agency, body),
      'Реквизиты сохранены',
      (line) => this.#sent.remember(line, body, () => this.agency && agencyBody(this.agency)),
    );
  }

  async saveMaps(): Promise<void> {
    if (!this.maps) return;
    const body = mapsBody(this.maps);
    await this.#save(
      (busy) => (this.mapsSaving = busy),
      () => api.put(settingsPaths.maps, body),
      'Настройки карт сохранены',
      (line) => this.#sent.remember(line, body, () => this.maps && mapsBody(this.maps)),
    );
  }

  async saveDadata(): Promise<void> {
    const body = dadataBody(this.dadataKey);
    await this.#save(
      (busy) => (this.dadataSaving = busy),
      () => api.put(settingsPaths.dadata, body),
      'Ключ DaData сохранён',
      (line) => this.#sent.remember(line, body, () => dadataBody(this.dadataKey)),
    );
  }

  async createKey(): Promise<void> {
    if (this.keyCreating) return;
    const description = this.newKeyDescription;
    this.newKey = '';
    this.keyCreating = true;
    try {
      await this.screen.act(async () => {
        const answer = await api.post<{ key?: string } | null>(settingsPaths.apiKeys, newKeyBody(description));
        this.newKey = answer?.key ?? '';
        this.newKeyDescription = clearSent(this.newKeyDescription, description);
        await this.reloadKeys();
      });
    } finally {
      this.keyCreating = false;
    }
  }

  async revokeKey(id: ApiKeyId): Promise<void> {
    await this.revoking.confirmedOnce(id, 'Отозвать ключ?', async () => {
      await this.screen.act(
        async () => {
          await api.del(settingsPaths.apiKey(id));
          await this.reloadKeys();
        },
        { clearError: false },
      );
    });
  }

  dispose(): void {
    this.screen.dispose();
    this.newKey = '';
  }

  reloadKeys(quiet = false): Promise<boolean> {
    return this.screen.refresh(
      'keys',
      () => api.get<ApiKey[] | null>(settingsPaths.apiKeys),
      (answer) => (this.apiKeys = readApiKeys(answer)),
      quiet,
    );
  }

  async #save(busy: (on: boolean) => void, request: () => Promise<unknown>, success: string, saved: (line: string) => void): Promise<void> {
    busy(true);
    this.screen.success = '';
    if (await this.screen.act(request, { success })) saved(success);
    busy(false);
  }
}
