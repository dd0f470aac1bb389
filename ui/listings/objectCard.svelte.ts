// One object card: its records, its opening sequence, and every action of the
// card (save, status, manager, portals, photos, comments, PDF, delete). The
// components show this state and call these methods; none writes into it.

import {
  api,
  clearSent,
  clearSentFile,
  loadMembers,
  navigate,
  noteCreated,
  pickFile,
  pickImages,
  Running,
  SentBody,
  UploadQueue,
  savePdfAndOpen,
  ScreenState,
  type Member,
  type MemberId,
} from '../foundation';
import { addressOfObject, newAddress, withLastLocation, type AddressRecord } from './address';
import { canSendComment } from './comments';
import { assignBody, createBody, updateBody, type ObjectDraft } from './objectBodies';
import { objectPaths, pdfFileName, type ObjectId, type PdfContact } from './objectPaths';
import {
  attributesFromAnswer,
  defaultAttributes,
  mainFromAnswer,
  newMainRecord,
  type Attributes,
  type MainRecord,
  type ObjectAnswer,
} from './objectRecord';
import type { ObjectComment, Photo, PublicationEntry } from './sidePanel';

const SAVED = 'Сохранено';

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
  preparingPdf = $state(false);

  commentText = $state('');
  commentFile = $state<string | null>(null);
  sendingComment = $state(false);

  /** "Удалить объект" and "+ Добавить": once per press while they run. */
  readonly cardActions = new Running<'delete' | 'addPhotos'>();
  /** The photos being sent, one after another, with the progress of the one running. */
  readonly uploads = new UploadQueue();
  /** A photo's cover and delete buttons: one request at a time per photo. */
  readonly photoActions = new Running<Photo['id']>();

  /**
   * An existing object may be edited and saved only once both the object and
   * its attributes arrived: saving the defaults would overwrite the stored values.
   */
  #storedValuesLoaded = $state(false);
  /** A create went out and was accepted: sending it again would make a second object. */
  #created = $state(false);
  /** The body the last successful save sent; "Сохранено" speaks of it alone. */
  readonly #sent = new SentBody();
  /** What is stored of a stored object, as its save body: as loaded, then as last saved. */
  #stored = $state<string | null>(null);

  constructor(id: ObjectId | null) {
    this.id = id;
  }

  get isNew(): boolean {
    return this.id === null;
  }

  /** The form takes input: a new object, or a stored one whose values all arrived. */
  get editable(): boolean {
    return !this.#created && (this.isNew || this.#storedValuesLoaded);
  }

  /** The success line; a save's "Сохранено" only while the inputs still hold what was saved. */
  get successText(): string {
    return this.#sent.lineOf(this.screen.success);
  }

  get canSave(): boolean {
    return this.editable && !this.saving && !this.screen.loading;
  }

  /**
   * Loads everything the card shows, one step after another: members, then the
   * object with its attributes, photos and portals, then comments and the PDF
   * contact. Each step starts only while the card is still shown.
   */
  async open(): Promise<void> {
    this.screen.loading = true;
    this.screen.error = '';
    const members = await loadMembers();
    if (!this.screen.active) return;
    this.members = members;
    if (this.id === null) {
      await this.#loadLastLocation();
    } else {
      await this.#loadExisting(this.id);
    }
    if (this.screen.active) this.screen.loading = false;
  }

  async #loadLastLocation(): Promise<void> {
    const location = await this.screen.quietly(() =>
      api.get<{ region?: unknown; locality?: unknown } | null>(objectPaths.lastLocation),
    );
    if (location !== undefined) this.address = withLastLocation(this.address, location);
  }

  async #loadExisting(id: ObjectId): Promise<void> {
    const loaded = await this.screen.refresh('object', () => api.get<ObjectAnswer | null>(objectPaths.object(id)), (answer) => {
      const record = answer ?? {};
      this.main = mainFromAnswer(record);
      this.status = record.status ?? '';
      this.address = addressOfObject(record);
    });
    if (!this.screen.active) return;
    if (loaded) {
      // Without its attributes the card would save their defaults over the
      // stored ones: the form stays read-only and the error line says why.
      await this.screen.refresh(
        'attributes',
        () => api.get<Record<string, unknown> | null>(objectPaths.attributes(id)),
        (answer) => {
          this.attributes = attributesFromAnswer(answer);
          this.#storedValuesLoaded = true;
          this.#stored = JSON.stringify(updateBody(this.#draft()));
        },
      );
      if (!this.#storedValuesLoaded && this.screen.active) {
        this.screen.error = `Характеристики не загрузились, изменения недоступны: ${this.screen.error}`;
      }
      if (!this.screen.active) return;
      await Promise.all([this.loadPhotos(), this.loadPublication()]);
    }
    if (!this.screen.active) return;
    await this.loadComments();
    if (!this.screen.active) return;
    await this.loadPdfContact();
  }

  // The four side-panel loads keep what the card had when they fail.

  loadPhotos(): Promise<boolean> {
    return this.#reloadList('photos', (list: Photo[]) => (this.photos = list));
  }

  loadPublication(): Promise<boolean> {
    return this.#reloadList('publication', (list: PublicationEntry[]) => (this.publication = list));
  }

  loadComments(): Promise<boolean> {
    return this.#reloadList('comments', (list: ObjectComment[]) => (this.comments = list));
  }

  async loadPdfContact(): Promise<void> {
    const answer = await this.screen.quietly(() =>
      api.get<{ contact?: PdfContact | null } | null>(objectPaths.pdfContact),
    );
    if (answer !== undefined) this.pdfContact = answer?.contact ?? 'printer';
  }

  async #reloadList<T>(part: 'photos' | 'publication' | 'comments', apply: (list: T[]) => void): Promise<boolean> {
    if (this.id === null) return false;
    const path = objectPaths[part](this.id);
    return this.screen.refresh(part, () => api.get<T[] | null>(path), (list) => apply(list ?? []), true);
  }

  /** "Сохранить": creates the object and goes to its card, or saves the changes in place. */
  async save(): Promise<void> {
    if (!this.canSave) return;
    this.screen.success = '';
    this.saving = true;
    const draft = this.#draft();
    try {
      if (this.id === null) {
        const created = await this.screen.actFor(async () => {
          const answer = await api.post<{ id?: ObjectId | null } | null>(objectPaths.list, createBody(draft));
          this.#created = true;
          return answer;
        });
        if (created === undefined) return;
        const newId = created?.id;
        // The object exists; without its id there is no card to go to, and a
        // second "Сохранить" would create it twice.
        if (newId === undefined || newId === null) this.screen.success = 'Объект создан';
        else {
          noteCreated('objects', newId);
          navigate(`objects/${newId}`);
        }
      } else {
        const id = this.id;
        const body = updateBody(draft);
        if (await this.screen.act(() => api.put(objectPaths.object(id), body), { success: SAVED })) {
          this.#sent.remember(SAVED, body, () => updateBody(this.#draft()));
          this.#stored = JSON.stringify(body);
        }
      }
    } finally {
      this.saving = false;
    }
  }

  // Status, manager and portals are applied once the server accepted them;
  // the controls show these stored values again after a refusal.

  async changeStatus(status: string): Promise<void> {
    const id = this.#storedId();
    const ok = await this.screen.act(() => api.patch(objectPaths.status(id), { status }), {
      success: 'Статус обновлён',
      clearError: false,
    });
    if (ok) this.status = status;
  }

  async changeManager(managerId: MemberId | null): Promise<void> {
    const id = this.#storedId();
    const ok = await this.screen.act(() => api.patch(objectPaths.assign(id), assignBody(managerId)), {
      success: 'Менеджер назначен',
      clearError: false,
    });
    if (ok) this.main.assignedManagerId = managerId;
  }

  async setPortal(entry: PublicationEntry, enabled: boolean): Promise<void> {
    const id = this.#storedId();
    const ok = await this.screen.act(() =>
      api.post(objectPaths.publication(id), { platform: entry.platform, enabled }), { clearError: false },
    );
    if (ok) entry.enabled = enabled;
  }

  /**
   * Several photos at once, one after another; a failed file does not stop the rest, the last failure shows.
   * Without `dropped` files the open dialog asks for them.
   */
  addPhotos(dropped?: string[]): Promise<void> {
    return this.cardActions.once('addPhotos', () => this.#addPhotos(dropped));
  }

  async #addPhotos(dropped: string[] | undefined): Promise<void> {
    const id = this.#storedId();
    const files = dropped ?? (await this.screen.actFor(() => pickImages(true), { clearError: false }));
    if (files === undefined || files.length === 0) return;
    this.screen.error = '';
    await this.uploads.run(
      files,
      (file, options) => (this.screen.active ? api.upload(objectPaths.photos(id), file, 'file', options) : Promise.resolve()),
      (err) => this.screen.fail(err),
    );
    // Also after a cancel: the photos as the server has them.
    await this.loadPhotos();
  }

  async makeCover(photo: Photo): Promise<void> {
    const id = this.#storedId();
    await this.photoActions.once(photo.id, async () => {
      const ok = await this.screen.act(() => api.patch(objectPaths.photoCover(id, photo.id), {}), { clearError: false });
      if (ok) await this.loadPhotos();
    });
  }

  async removePhoto(photo: Photo): Promise<void> {
    const id = this.#storedId();
    await this.photoActions.once(photo.id, async () => {
      const ok = await this.screen.act(() => api.del(objectPaths.photo(id, photo.id)), { clearError: false });
      if (ok) await this.loadPhotos();
    });
  }

  /** Choosing again replaces the file; cancelling the dialog drops a file chosen before. */
  async chooseCommentFile(): Promise<void> {
    await this.screen.act(
      async () => {
        this.commentFile = await pickFile();
      },
      { clearError: false },
    );
  }

  /**
   * Posts the draft, then attaches its file to the new comment (a failed upload
   * is not reported: the comment stands without its file). Only what was sent
   * is cleared: text typed or a file chosen meanwhile stays in the draft.
   */
  async sendComment(): Promise<void> {
    const id = this.#storedId();
    const text = this.commentText;
    const file = this.commentFile;
    if (this.sendingComment || !canSendComment(text, file)) return;
    this.sendingComment = true;
    try {
      const created = await this.screen.actFor(
        () => api.post<{ id: number | string } | null>(objectPaths.comments(id), { text: text.trim() }),
        { clearError: false },
      );
      if (!created) return;
      const commentId = created.id;
      if (file !== null) {
        await this.screen.quietly(() => api.upload(objectPaths.commentAttachment(id, commentId), file, 'file'));
      }
      this.commentText = clearSent(this.commentText, text);
      this.commentFile = clearSentFile(this.commentFile, file);
      await this.loadComments();
    } finally {
      this.sendingComment = false;
    }
  }

  async downloadPdf(): Promise<void> {
    const id = this.#storedId();
    this.preparingPdf = true;
    try {
      await this.screen.act(() => savePdfAndOpen(objectPaths.pdf(id, this.pdfContact), pdfFileName(id)), {
        prefix: 'Не удалось скачать PDF: ',
      });
    } finally {
      this.preparingPdf = false;
    }
  }

  async deleteObject(): Promise<void> {
    const id = this.#storedId();
    await this.cardActions.confirmedOnce('delete', 'Удалить объект?', async () => {
      if (await this.screen.act(() => api.del(objectPaths.object(id)), { clearError: false })) navigate('objects');
    });
  }

  dispose(): void {
    this.screen.dispose();
  }

  /** Whether a stored object's inputs hold edits that are not saved; a failed save leaves them so. */
  get changed(): boolean {
    return this.#stored !== null && JSON.stringify(updateBody(this.#draft())) !== this.#stored;
  }

  #draft(): ObjectDraft {
    return { main: this.main, address: this.address, attributes: this.attributes };
  }

  #storedId(): ObjectId {
    if (this.id === null) throw new Error('only a stored object has side-panel actions');
    return this.id;
  }
}
