// The client card's state and actions: load once on opening, save on request.

import { api, ScreenState, SentBody } from '../foundation';
import { clientFormOf, clientLeads, clientPath, clientSaveBody, type ClientForm, type ClientLead, type ClientRecord } from './clients';

const SAVED = 'Сохранено';

export class ClientCard {
  readonly screen = new ScreenState();
  /** The inputs' values; null until the client is loaded (and when it failed to load). */
  form = $state<ClientForm | null>(null);
  leads = $state<ClientLead[]>([]);
  saving = $state(false);
  /** The body the last successful save sent; the success line speaks of it alone. */
  readonly #sent = new SentBody();
  /** The body of what is stored: as loaded, then as last saved. */
  #stored = $state<string | null>(null);

  constructor(readonly id: number) {}

  /** Whether the inputs hold edits that are not stored; a failed save leaves them so. */
  get changed(): boolean {
    return this.form !== null && this.#stored !== null && JSON.stringify(clientSaveBody(this.form)) !== this.#stored;
  }

  load(): Promise<boolean> {
    // The frame reads the route's segment as a number; a text there names no client.
    if (!Number.isSafeInteger(this.id) || this.id <= 0) {
      return this.screen.load(() => Promise.reject(new Error('Клиент не найден')), () => {});
    }
    return this.screen.load(
      () => api.get<ClientRecord>(clientPath(this.id)),
      (client) => {
        if (client === null || typeof client !== 'object') throw new Error('Пустой ответ сервера');
        this.form = clientFormOf(client);
        this.#stored = JSON.stringify(clientSaveBody(this.form));
        this.leads = clientLeads(client);
      },
    );
  }

  /** The success line: only while the inputs still hold what was saved. */
  get successText(): string {
    return this.#sent.lineOf(this.screen.success);
  }

  /** Sends what the inputs hold; they keep it afterwards, saved or not. */
  async save(): Promise<void> {
    if (this.form === null || this.saving) return;
    const body = clientSaveBody(this.form);
    this.saving = true;
    this.screen.success = '';
    if (await this.screen.act(() => api.put(clientPath(this.id), body), { success: SAVED })) {
      this.#sent.remember(SAVED, body, () => this.form && clientSaveBody(this.form));
      this.#stored = JSON.stringify(body);
    }
    this.saving = false;
  }

  dispose(): void {
    this.screen.dispose();
  }
}
