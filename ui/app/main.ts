import { mount } from 'svelte';
import App from './App.svelte';
import { answerWindowClose } from '../foundation/toolkit/windowClose';
import '../foundation/theme/theme.css';

answerWindowClose();
const container = document.getElementById('app');
if (container) mount(App, { target: container });
