// The state one object card shares between its parts, its opening sequence and
// its save. The side panel's actions live in the panel's own components.

import { api, errorText, navigate, ScreenState } from '../foundation';
import { addressOfObject, newAddress, withLastLocation, type AddressRecord } from './address';
import { createBody, updateBody } from './objectBodies';
import { objectPaths, type ObjectId, type PdfContact } from './objectPaths';
import {
  attributesFromAnswer,
  defaultAttributes,
  mainFromAnswer,
  newMainRecord,
  type Attributes,
  type MainRecord,
  type Member,
  type ObjectAnswer,
} from './objectRecord';
import type { ObjectComment, Photo, PublicationEntry } from './sidePanel';

export class ObjectCard {
  readonly id: ObjectId | null;
  /** Loading flag, error line and success line of the whole card. */
  readonly screen = new ScreenState();

  main = $state<MainRecord>(newMainRecord());
  address = $state<AddressRecord>(newAddress());
  attributes = $state<Attributes>(defaultAttributes());
  status = $state('');
  members = $state<Member[]>([]);
  saving = $state(false);

  photos = $state<Photo[]>([]);
  publication = $state<PublicationEntry[]>([]);
  comments = $state<ObjectComment[]>([]);
  pdfContact = $state<PdfContact>('printer');

  /**
   * An existing object may be saved only once both the object and its
   * attributes arrived: saving the defaults would overwrite the stored values.
   */
  #storedValuesLoaded = $state(false);
  #disposed = false;

  constructor(id: ObjectId | null) {
    this.id = id;
  }

  get isNew(): boolean {
    return this.id === null;
  }

  get canSave(): boolean {
    return !this.saving && !this.screen.loading && (this.isNew || this.#storedValuesLoaded);
  }

  /**
   * Loads everything the card shows, one step after another: members, then the
   * object with its attributes, photos and portals, then comments and the PDF contact.
   */
  async open(): Promise<void> {
    this.screen.loading = true;
    this.screen.error = '';
    this.members = (await quietly(api.get<Member[] | null>(objectPaths.team))) ?? [];
    if (this.id === null) {
      await this.#loadLastLocation();
    } else {
      await this.#loadExisting(this.id);
    }
    if (!this.#disposed) this.screen.loading = false;
  }

  async #loadLastLocation(): Promise<void> {
    const location = await quietly(api.get<{ region?: unknown; locality?: unknown } | null>(objectPaths.lastLocation));
    if (location !== undefined && !this.#disposed) this.address = withLastLocation(this.address, location);
  }

  async #loadExisting(id: ObjectId): Promise<void> {
    let answer: ObjectAnswer | null;
    try {
      answer = (await api.get<ObjectAnswer | null>(objectPaths.object(id))) ?? {};
    } catch (err) {
      if (!this.#disposed) this.screen.error = errorText(err);
      answer = null;
    }
    if (answer !== null && !this.#disposed) {
      this.main = mainFromAnswer(answer);
      this.status = answer.status ?? '';
      this.address = addressOfObject(answer);
      const attributes = await quietly(api.get<Record<string, unknown> | null>(objectPaths.attributes(id)));
      if (attributes !== undefined && !this.#disposed) {
        this.attributes = attributesFromAnswer(attributes);
        this.#storedValuesLoaded = true;
      }
      await Promise.all([this.loadPhotos(), this.loadPublication()]);
    }
    await this.loadComments();
    await this.loadPdfContact();
  }

  // The four side-panel loads keep what the card had when they fail.

  async loadPhotos(): Promise<void> {
    if (this.id !== null) await this.#reload(objectPaths.photos(this.id), (list: Photo[]) => (this.photos = list));
  }

  async loadPublication(): Promise<void> {
    if (this.id === null) return;
    await this.#reload(objectPaths.publication(this.id), (list: PublicationEntry[]) => (this.publication = list));
  }

  async loadComments(): Promise<void> {
    if (this.id === null) return;
    await this.#reload(objectPaths.comments(this.id), (list: ObjectComment[]) => (this.comments = list));
  }

  async loadPdfContact(): Promise<void> {
    const answer = await quietly(api.get<{ contact?: PdfContact | null } | null>(objectPaths.pdfContact));
    if (answer !== undefined && !this.#disposed) this.pdfContact = answer?.contact ?? 'printer';
  }

  async #reload<T>(path: string, apply: (list: T[]) => void): Promise<void> {
    const list = await quietly(api.get<T[] | null>(path));
    if (list !== undefined && !this.#disposed) apply(list ?? []);
  }

  /** "Сохранить": creates the object and goes to its card, or saves the changes in place. */
  async save(): Promise<void> {
    if (!this.canSave) return;
    this.screen.error = '';
    this.screen.success = '';
    this.saving = true;
    const draft = { main: this.main, address: this.address, attributes: this.attributes };
    try {
      if (this.id === null) {
        const created = await api.post<{ id: ObjectId }>(objectPaths.list, createBody(draft));
        if (!this.#disposed) navigate(`objects/${created.id}`);
      } else {
        await api.put(objectPaths.object(this.id), updateBody(draft));
        if (!this.#disposed) this.screen.success = 'Сохранено';
      }
    } catch (err) {
      if (!this.#disposed) this.screen.error = errorText(err);
    } finally {
      this.saving = false;
    }
  }

  /** The text the error line shows for a failed side-panel action. */
  fail(err: unknown, prefix = ''): void {
    if (!this.#disposed) this.screen.error = prefix + errorText(err);
  }

  dispose(): void {
    this.#disposed = true;
    this.screen.dispose();
  }
}

/** The answer of a request whose failure the card ignores; undefined when it failed. */
async function quietly<T>(request: Promise<T>): Promise<T | undefined> {
  try {
    return await request;
  } catch {
    return undefined;
  }
}
